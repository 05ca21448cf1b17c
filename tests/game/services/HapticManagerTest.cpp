// Vibrations: the three strengths on both sides of the API-level switch, the saved switch, and the binding
// failures (one warning, no retry; a failing vibrate falls back to the device's default vibration).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "HapticManager.h"
#include "SaveController.h"
#include "ServicesFixture.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/desktop/DesktopJavaBridge.h"
#include "engine/platform/testing/DesktopJavaBridgeProbe.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::DesktopJavaBridge;

// The haptics state outlives a single test, so it is reset on both sides of each one. In TearDown
// that happens before the Java bridge is taken away.
class HapticManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        GameTestHooks::ResetHaptics();
    }
    void TearDown() override {
        GameTestHooks::ResetHaptics();
        engine::JavaBridge::SetBackend(nullptr);
        ServicesFixture::TearDown();
    }
    // Installs a new simulated phone and returns a probe onto it. The probe can only be fetched
    // after SetBackend, and through its Settings a test can change the phone's behaviour later.
    engine::DesktopJavaBridgeProbe Phone(DesktopJavaBridge::Options options) {
        engine::JavaBridge::SetBackend(std::make_unique<DesktopJavaBridge>(options));
        return engine::DesktopJavaBridgeProbe::Installed();
    }
};

TEST_F(HapticManagerTest, StrengthsOnEitherSideOfTheVibrationEffectApi) {
    struct Case {
        int api;
        void (*play)();
        int64_t ms;
        int amplitude;  // -1: the device's fixed strength
    };
    // API levels 25 and 26 are the two sides of the switch. From 26 on a vibration carries an
    // amplitude, below it only a duration, and the durations are the same on both sides.
    const Case cases[] = {
        {26, HapticManager::PlayLight, 20, 40},   {26, HapticManager::PlayMedium, 40, 120},
        {26, HapticManager::PlayStrong, 80, 255}, {33, HapticManager::PlayLight, 20, 40},
        {25, HapticManager::PlayLight, 20, -1},   {25, HapticManager::PlayMedium, 40, -1},
        {25, HapticManager::PlayStrong, 80, -1},  {21, HapticManager::PlayStrong, 80, -1},
    };
    for (const Case& c : cases) {
        // The result of binding is remembered, so it is cleared before the next row's phone goes
        // in.
        GameTestHooks::ResetHaptics();
        engine::DesktopJavaBridgeProbe phone = Phone({.apiLevel = c.api});
        c.play();
        ASSERT_EQ(phone.Vibrations().size(), 1u) << "api " << c.api << " ms " << c.ms;
        EXPECT_EQ(phone.Vibrations()[0].milliseconds, c.ms) << "api " << c.api;
        EXPECT_EQ(phone.Vibrations()[0].amplitude, c.amplitude) << "api " << c.api << " ms " << c.ms;
        // The device's default vibration is the fallback, and it must stay unused when the bridge
        // works.
        EXPECT_EQ(device_->vibrations, 0);
    }
    EXPECT_EQ(Log().Count(engine::LogLevel::Warning), 1);  // the save store's missing settings only
}

TEST_F(HapticManagerTest, TheSavedSwitchGatesEveryStrengthAndTheBinding) {
    // A phone whose bridge fails every call: binding would log a warning.
    Phone({.failEverything = true});
    HapticManager::SetIsEnabled(false);
    EXPECT_FALSE(SaveController::HapticsEnabled());
    EXPECT_FALSE(HapticManager::IsEnabled());
    HapticManager::PlayLight();
    HapticManager::PlayMedium();
    HapticManager::PlayStrong();
    EXPECT_FALSE(Log().Contains("[HapticManager]"));

    // The same failing phone is still installed and nothing was reset. The warning appearing now
    // shows that the calls made while switched off never tried to bind.
    HapticManager::SetIsEnabled(true);
    EXPECT_TRUE(SaveController::HapticsEnabled());
    HapticManager::PlayLight();
    EXPECT_EQ(Log().CountContaining("[HapticManager] Android initialization failed: "), 1);
}

TEST_F(HapticManagerTest, AFailedBindingIsNotRetried) {
    engine::DesktopJavaBridgeProbe phone = Phone({.failEverything = true});
    HapticManager::PlayStrong();
    // The phone works from here on, so the silence that follows comes from the remembered failure
    // and not from the bridge.
    phone.Settings().failEverything = false;
    HapticManager::PlayStrong();
    HapticManager::PlayLight();
    EXPECT_TRUE(phone.Vibrations().empty());
    EXPECT_EQ(device_->vibrations, 0);
    EXPECT_EQ(Log().CountContaining("[HapticManager] Android initialization failed: "), 1);
}

TEST_F(HapticManagerTest, WithoutAJavaRuntimeOneWarningNamesTheReason) {
    engine::JavaBridge::SetBackend(nullptr);
    HapticManager::PlayLight();
    HapticManager::PlayLight();
    // Two calls, one warning: the second does not try to bind again.
    EXPECT_EQ(Log().CountContaining("[HapticManager] Android initialization failed: "), 1);
    EXPECT_TRUE(Log().Contains("no Java runtime"));
    EXPECT_EQ(device_->vibrations, 0);
}

// A missing vibrator is not treated as a failure: no warning is logged and the default vibration
// is not used in its place.
TEST_F(HapticManagerTest, NoVibratorServiceIsSilent) {
    engine::DesktopJavaBridgeProbe phone = Phone({.hasVibrator = false});
    HapticManager::PlayStrong();
    HapticManager::PlayLight();
    EXPECT_TRUE(phone.Vibrations().empty());
    EXPECT_EQ(device_->vibrations, 0);
    EXPECT_FALSE(Log().Contains("[HapticManager]"));
}

TEST_F(HapticManagerTest, AFailingVibrateFallsBackToTheDefaultVibration) {
    // One level from each side of the switch, as the two vibrate through different calls.
    for (int api : {25, 30}) {
        GameTestHooks::ResetHaptics();
        // The counter runs on through the whole test, so without this the second round would read
        // 4.
        device_->vibrations = 0;
        engine::DesktopJavaBridgeProbe phone = Phone({.apiLevel = api, .failVibrate = true});
        HapticManager::PlayLight();
        HapticManager::PlayMedium();
        EXPECT_TRUE(phone.Vibrations().empty()) << api;
        // Both calls fall back, so one failed vibration does not silence the next.
        EXPECT_EQ(device_->vibrations, 2) << api;
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
