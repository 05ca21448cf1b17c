#include <gtest/gtest.h>

#include <chrono>

#include "support/TempFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/Network.h"
#include "engine/platform/desktop/DesktopBackends.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/TestDeviceBackend.h"

using namespace engine;

namespace {

class DeviceFacade : public ::testing::Test {
protected:
    void SetUp() override {
        Device::Reset();
        auto backend = std::make_unique<TestDeviceBackend>();
        device_ = backend.get();
        Device::SetBackend(std::move(backend));
    }
    void TearDown() override { Device::Reset(); }
    TestDeviceBackend* device_ = nullptr;
    LogCapture log_;
};

TEST_F(DeviceFacade, OpenURLHandsOnlyWebLinksToTheSystem) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/privacy", true},
        {"http://example.com/terms?lang=en", true},
        {"mailto:support@example.com", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Device::OpenURL(c.url), c.opened) << c.url;
    EXPECT_EQ(device_->openedUrls,
              (std::vector<std::string>{"https://example.com/privacy", "http://example.com/terms?lang=en"}));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 4);
}

TEST_F(DeviceFacade, SettingsReachTheBackendAndReadBack) {
    device_->batteryLevel = 0.149f;
    device_->batteryStatus = BatteryStatus::Discharging;
    EXPECT_FLOAT_EQ(Device::BatteryLevel(), 0.149f);
    EXPECT_EQ(Device::GetBatteryStatus(), BatteryStatus::Discharging);

    EXPECT_EQ(Device::SleepTimeout(), SleepTimeout::SystemSetting);
    Device::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Device::SleepTimeout(), SleepTimeout::NeverSleep);
    EXPECT_EQ(device_->appliedSleepTimeout, SleepTimeout::NeverSleep);

    EXPECT_EQ(Device::TargetFrameRate(), -1);
    EXPECT_DOUBLE_EQ(Device::TargetFrameTime(), 1.0 / 60.0);
    Device::SetTargetFrameRate(30);
    EXPECT_DOUBLE_EQ(Device::TargetFrameTime(), 1.0 / 30.0);

    EXPECT_STREQ(Device::PlatformName(), "Android");
    Device::Vibrate();
    EXPECT_EQ(device_->vibrations, 1);
}

// The pacer sleeps so that frames come no faster than the target rate; only the lower bound is checked
// (a loaded machine may always be slower).
TEST_F(DeviceFacade, TheMainLoopIsPacedToTheTargetFrameRate) {
    Engine engine;  // the real clock
    engine.AddModule(std::make_unique<FramePacer>());
    Device::SetTargetFrameRate(20);
    auto start = std::chrono::steady_clock::now();
    engine.RunFrames(4);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 4 / 20.0 - 0.005);
}

TEST_F(DeviceFacade, DataFolderIsCreatedWhereItWasSet) {
    testing_support::TempFolder temp;
    std::filesystem::path folder = temp.Path() / "nested" / "data";
    Device::SetDataFolder(folder);
    EXPECT_EQ(Device::DataFolder(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(DesktopDevice, AnswersWithoutAWindow) {
    auto backend = CreateDesktopDeviceBackend();
    float level = backend->BatteryLevel();
    EXPECT_TRUE(level == -1.0f || (level >= 0.0f && level <= 1.0f));
    EXPECT_EQ(backend->Platform(), RuntimePlatform::LinuxPlayer);
    backend->ApplySleepTimeout(SleepTimeout::NeverSleep);  // no video subsystem: a no-op, not a crash
}

TEST(NetworkFacade, AnswersFromTheInstalledBackend) {
    auto fixed = std::make_unique<FixedNetworkBackend>(NetworkReachability::NotReachable);
    FixedNetworkBackend* raw = fixed.get();
    Network::SetBackend(std::move(fixed));
    EXPECT_FALSE(Network::IsReachable());
    raw->Set(NetworkReachability::ViaCarrierDataNetwork);
    EXPECT_TRUE(Network::IsReachable());

    // The desktop answer depends on the machine; it must only be one of the three.
    Network::SetBackend(CreateDesktopNetworkBackend());
    NetworkReachability desktop = Network::Reachability();
    EXPECT_TRUE(desktop == NetworkReachability::NotReachable || desktop == NetworkReachability::ViaLocalAreaNetwork ||
                desktop == NetworkReachability::ViaCarrierDataNetwork);
    Network::SetBackend(nullptr);
}

}  // namespace
