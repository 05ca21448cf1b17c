/*
 * Keeps one process-wide device state and answers from it or from a platform backend created on
 * demand. Battery, sleep, browser, vibration and platform calls reach the backend, while frame
 * rate, display facts and the data folder live in the state. The folder is resolved lazily, so the
 * app names need to be set before it is first requested. At the end of a frame, the pacer turns
 * the target rate into a sleep until a running deadline.
 */
#include "engine/platform/Device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Http.h"
#include "engine/platform/desktop/DesktopBackends.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr int kDesktopDefaultFrameRate = 60;

struct DeviceState {
    std::unique_ptr<DeviceBackend> backend;
    int sleepTimeout = SleepTimeout::SystemSetting;
    int targetFrameRate = -1;
    int vSyncCount = 0;
    double refreshRate = 0.0;
    fs::path dataFolder;
    bool dataFolderReady = false;
    // Set by the app (SetAppIdentity); the engine knows no game of its own.
    std::string organisation;
    std::string application;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

fs::path DefaultDataFolder() {
    auto& s = State();
    if (s.application.empty()) {
        Log::Warning("[Device] no application name set for the per-user data folder; using the working directory");
        return fs::current_path() / "data";
    }
    // SDL allocates the returned string, so it is copied into a path and then released with
    // SDL_free. A null result falls through to the working directory.
    if (char* pref = SDL_GetPrefPath(s.organisation.c_str(), s.application.c_str())) {
        fs::path folder = pref;
        SDL_free(pref);
        return folder;
    }
    Log::Warning("[Device] no per-user data folder ({}); using the working directory", SDL_GetError());
    return fs::current_path() / "data";
}

}  // namespace

void Device::SetBackend(std::unique_ptr<DeviceBackend> backend) { State().backend = std::move(backend); }

// The reference holds until SetBackend or Reset drops the backend. If the backend was set to null,
// the next call here creates the desktop one.
DeviceBackend& Device::Backend() {
    auto& backend = State().backend;
    if (!backend) backend = CreateDesktopDeviceBackend();
    return *backend;
}

float Device::BatteryLevel() { return Backend().BatteryLevel(); }
BatteryStatus Device::GetBatteryStatus() { return Backend().GetBatteryStatus(); }

int Device::SleepTimeout() { return State().sleepTimeout; }

void Device::SetSleepTimeout(int timeout) {
    State().sleepTimeout = timeout;
    Backend().ApplySleepTimeout(timeout);
}

int Device::TargetFrameRate() { return State().targetFrameRate; }
void Device::SetTargetFrameRate(int framesPerSecond) { State().targetFrameRate = framesPerSecond; }

double Device::TargetFrameTime() {
    int rate = State().targetFrameRate;
    // Zero and negative targets take the desktop default: -1 gives 1/60, about 0.0167 s, while 30
    // gives about 0.0333 s.
    return 1.0 / (rate > 0 ? rate : kDesktopDefaultFrameRate);
}

int Device::VSyncCount() { return State().vSyncCount; }
double Device::ScreenRefreshRate() { return State().refreshRate; }

void Device::SetDisplayFacts(int vSyncCount, double refreshRate) {
    auto& s = State();
    s.vSyncCount = std::max(0, vSyncCount);
    s.refreshRate = std::max(0.0, refreshRate);
}

float Device::RealtimeSinceStartup() { return Time::realtimeSinceStartup(); }

RuntimePlatform Device::Platform() { return Backend().Platform(); }

const char* Device::PlatformName() {
    switch (Platform()) {
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    }
    return "Unknown";
}

bool Device::IsDebugBuild() {
#if defined(QH_DEBUG_BUILD)
    return true;
#else
    return false;
#endif
}

const fs::path& Device::DataFolder() {
    auto& s = State();
    if (!s.dataFolderReady) {
        if (s.dataFolder.empty()) s.dataFolder = DefaultDataFolder();
        std::error_code ec;
        fs::create_directories(s.dataFolder, ec);
        if (ec) Log::Error("[Device] cannot create the data folder '{}': {}", SafeForLog(s.dataFolder.string()), ec.message());
        // Set even when creation failed, so the error is logged once per folder and later calls
        // return the path without touching the disk.
        s.dataFolderReady = true;
    }
    return s.dataFolder;
}

// An empty path brings back the default lookup on the next DataFolder call.
void Device::SetDataFolder(fs::path folder) {
    State().dataFolder = std::move(folder);
    State().dataFolderReady = false;
}

void Device::SetAppIdentity(std::string organisation, std::string application) {
    State().organisation = std::move(organisation);
    State().application = std::move(application);
}

bool Device::OpenURL(std::string_view url) {
    if (!Http::IsAllowedUrl(url)) {
        Log::Warning("[Device] refused to open '{}': only http and https links are opened", Http::ForLog(url));
        return false;
    }
    return Backend().OpenURL(std::string(url));
}

void Device::Vibrate() { Backend().Vibrate(); }

// The app names are kept, so a default folder looked up afterwards uses the same identity.
void Device::Reset() {
    auto& s = State();
    s.backend.reset();
    s.sleepTimeout = SleepTimeout::SystemSetting;
    s.targetFrameRate = -1;
    s.vSyncCount = 0;
    s.refreshRate = 0.0;
    s.dataFolder.clear();
    s.dataFolderReady = false;
}

void FramePacer::OnFrameEnd() {
    Engine* engine = Engine::Current();
    if (!engine || engine->GetManualClock()) return;
    using Clock = std::chrono::steady_clock;
    double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    double frame = Device::TargetFrameTime();
    // Advancing the old deadline, not the current time, keeps sleep overshoot from adding up; 0.0
    // marks the first frame. At 50 fps a first frame ending at 10.000 sets 10.020. If the next
    // ends at 10.025, its deadline is 10.040 and the sleep lasts 15 ms.
    nextFrame_ = nextFrame_ == 0.0 ? now + frame : nextFrame_ + frame;
    // A frame that ran long does not make the next ones hurry to catch up.
    if (nextFrame_ < now - frame) nextFrame_ = now;
    if (nextFrame_ > now) std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame_ - now));
}

}  // namespace engine
