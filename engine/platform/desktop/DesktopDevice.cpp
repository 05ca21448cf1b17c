// The desktop device: SDL's power info, screen saver and URL opening; vibration is only counted.
#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "engine/platform/desktop/DesktopBackends.h"

namespace engine {
namespace {

class DesktopDeviceBackend final : public DeviceBackend {
public:
    // SDL fills in percent only when it knows the charge, so the starting -1 also marks an unknown
    // level. A machine with no battery, or one SDL can't read, gives -1; a reading of 57 gives
    // 0.57.
    float BatteryLevel() override {
        int percent = -1;
        SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
        if (state == SDL_POWERSTATE_NO_BATTERY || state == SDL_POWERSTATE_UNKNOWN || percent < 0) return -1.0f;
        return static_cast<float>(percent) / 100.0f;
    }

    // A machine with no battery falls into the default case, so it reports Unknown and not Full.
    BatteryStatus GetBatteryStatus() override {
        switch (SDL_GetPowerInfo(nullptr, nullptr)) {
            case SDL_POWERSTATE_ON_BATTERY: return BatteryStatus::Discharging;
            case SDL_POWERSTATE_CHARGING: return BatteryStatus::Charging;
            case SDL_POWERSTATE_CHARGED: return BatteryStatus::Full;
            default: return BatteryStatus::Unknown;
        }
    }

    // Only NeverSleep turns the screen saver off. Every other value, a number of seconds included,
    // hands control back to the system, and the length itself has no effect here.
    void ApplySleepTimeout(int timeout) override {
        // The desktop only knows "keep the screen on" or "follow the system".
        if (timeout == SleepTimeout::NeverSleep) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }

    // SDL returns 0 when the request was launched, which doesn't prove that a page was shown.
    bool OpenURL(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        Log::Warning("[Device] the system could not open '{}': {}", Http::ForLog(url), SDL_GetError());
        return false;
    }

    void Vibrate() override { ++vibrations_; }

    // The answer is fixed at compile time; a target that is neither Windows nor Apple counts as
    // Linux.
    RuntimePlatform Platform() const override {
#if defined(_WIN32)
        return RuntimePlatform::WindowsPlayer;
#elif defined(__APPLE__)
        return RuntimePlatform::OSXPlayer;
#else
        return RuntimePlatform::LinuxPlayer;
#endif
    }

private:
    int vibrations_ = 0;
};

}  // namespace

std::unique_ptr<DeviceBackend> CreateDesktopDeviceBackend() { return std::make_unique<DesktopDeviceBackend>(); }

}  // namespace engine
