#pragma once
// The device the game runs on: battery, screen sleep, target frame rate, clocks, platform facts, the app's
// data folder, the system browser and the default vibration. Static facade over a run-time backend.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

enum class BatteryStatus { Unknown, Discharging, Charging, NotCharging, Full };
enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

// Values of Device::SleepTimeout.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // 0..1, or -1 when unknown (no battery).
    virtual float BatteryLevel() = 0;
    virtual BatteryStatus GetBatteryStatus() = 0;
    // Applied whenever the game sets it (NeverSleep keeps the screen on).
    virtual void ApplySleepTimeout(int timeout) = 0;
    // The URL has been checked (http or https). False when the system could not open it.
    virtual bool OpenURL(const std::string& url) = 0;
    // One short vibration of the platform's fixed length.
    virtual void Vibrate() = 0;
    virtual RuntimePlatform Platform() const = 0;
};

class Device {
public:
    // Without a backend set, the desktop one is created on first use.
    static void SetBackend(std::unique_ptr<DeviceBackend> backend);
    static DeviceBackend& Backend();

    static float BatteryLevel();
    static BatteryStatus GetBatteryStatus();

    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);

    // Frames per second the main loop aims at; -1 (the default) leaves it to the platform (60 on the
    // desktop). FramePacer (below) honours it.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    // The frame time the pacer aims at, in seconds (the platform default when the target is -1 or 0).
    static double TargetFrameTime();

    // The display's facts as the window found them when it opened: the swap interval (0 when frames are not
    // synced to the display) and the refresh rate in Hz (0 when the display does not say, as offscreen).
    static int VSyncCount();
    static double ScreenRefreshRate();
    static void SetDisplayFacts(int vSyncCount, double refreshRate);

    static float RealtimeSinceStartup();
    static RuntimePlatform Platform();
    static const char* PlatformName();  // "LinuxPlayer", "Android", ...
    static bool IsDebugBuild();

    // Where the app keeps its files: set by --data-dir, else SDL's per-user preference folder, else the
    // working directory. Created on first use.
    static const std::filesystem::path& DataFolder();
    static void SetDataFolder(std::filesystem::path folder);
    // The organisation and application names of the per-user preference folder, given by the app before the
    // data folder is first used. Without an application name the working directory's "data" folder serves.
    static void SetAppIdentity(std::string organisation, std::string application);

    // Opens the link in the system browser. Only http and https links are opened; anything else is refused
    // with a warning. Returns whether it was handed to the system.
    static bool OpenURL(std::string_view url);
    static void Vibrate();

    // Back to the start-up state (tests): no backend, target -1, sleep SystemSetting, data folder unset, no
    // display facts.
    static void Reset();
};

// Sleeps at the end of each frame so the loop runs at the target frame rate. Does nothing when the engine
// runs on a manual clock (tests and reproducible runs).
class FramePacer final : public Module {
public:
    void OnFrameEnd() override;

private:
    double nextFrame_ = 0.0;
};

}  // namespace engine
