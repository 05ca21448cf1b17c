#pragma once
// A test double for Device: a battery set by the test; opened URLs, sleep time-outs and vibrations recorded.
#include <string>
#include <vector>

#include "engine/platform/Device.h"

namespace engine {

class TestDeviceBackend final : public DeviceBackend {
public:
    float batteryLevel = 1.0f;
    BatteryStatus batteryStatus = BatteryStatus::Charging;
    RuntimePlatform platform = RuntimePlatform::Android;
    std::vector<std::string> openedUrls;
    int appliedSleepTimeout = SleepTimeout::SystemSetting;
    int vibrations = 0;

    float BatteryLevel() override { return batteryLevel; }
    BatteryStatus GetBatteryStatus() override { return batteryStatus; }
    void ApplySleepTimeout(int timeout) override { appliedSleepTimeout = timeout; }
    bool OpenURL(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }
    void Vibrate() override { ++vibrations; }
    RuntimePlatform Platform() const override { return platform; }
};

}  // namespace engine
