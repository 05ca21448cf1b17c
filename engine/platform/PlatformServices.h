#pragma once
// One call that sets up the platform services of the game executable: the backends (desktop or test) and
// the modules polled from the main loop (HTTP, ads notifications, frame pacing, preference flush on stop).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

enum class PlatformBackends {
    Desktop,  // SQLite preferences in the data folder, curl, SDL battery and URL, simulated ad network
    Test,     // memory preferences, scripted HTTP and ads, fixed network, test device, desktop Java bridge
};

struct PlatformOptions {
    PlatformBackends backends = PlatformBackends::Desktop;
    // --data-dir; empty: SDL's preference folder for the organisation and application below.
    std::filesystem::path dataFolder;
    std::string organisation;
    std::string application;
    // Android API level the desktop Java bridge reports.
    int javaApiLevel = 33;
    // Pace frames to Device::TargetFrameRate (off for --frames/--replay runs on a fixed frame time).
    bool paceFrames = true;
};

// Installs the backends and adds HttpModule, AdsSdkModule, the preference flush at engine stop and,
// when asked, the FramePacer.
void AddPlatformModules(Engine& engine, const PlatformOptions& options = {});

// The platform's own preference saves: a failed save is tried again on later frames (a file held by another
// program, a disk that was full), and the last save at quit waits a bounded moment for a held file.
class PreferencesModule final : public Module {
public:
    static constexpr std::chrono::milliseconds kQuitPatience{2000};
    void OnFrameEnd() override;
    void OnEngineStop() override;
};

}  // namespace engine
