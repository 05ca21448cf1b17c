// The settings applier: finding the asset, the screen settings and the frame-rate rule, the single live
// manager, and the getters' fallbacks.
#include <gtest/gtest.h>

#include <string>

#include "GameSettingsManager.h"
#include "ServicesFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Device.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::BatteryStatus;
using engine::Device;

// Settings reach a manager by two routes: assigned before it wakes, or left null so that it
// searches the loaded assets itself. Only one manager can be live, so tests that need a fresh one
// destroy the current instance first. Results are read back through the static getters, the Device
// values and the log.
class GameSettingsManagerTest : public ServicesFixture {
protected:
    // The object stays inactive until gameSettings is set, because the manager applies its
    // settings on waking. If another manager is live, the returned one has been refused and will
    // be destroyed within the next frame.
    GameSettingsManager* AddManager(GameSetting* settings, const std::string& name = "Manager") {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* manager = go->AddComponent<GameSettingsManager>();
        manager->gameSettings = settings;
        go->SetActive(true);
        return manager;
    }
};

// The constants below fill this struct by position, so the field order must match theirs and that
// of ReadGetters.
struct Getters {
    float topSpeed, acceleration, minSwipe, arrowSpeed, arrowBounce;
};
// The getters are static and must answer even when no manager exists.
Getters ReadGetters() {
    return {GameSettingsManager::TopSpeed(), GameSettingsManager::AccelerationIncrement(),
            GameSettingsManager::MinSwipeDistance(), GameSettingsManager::ArrowMoveSpeed(),
            GameSettingsManager::ArrowBounceDistance()};
}
void ExpectGetters(const Getters& got, const Getters& expected, const char* when) {
    EXPECT_FLOAT_EQ(got.topSpeed, expected.topSpeed) << when;
    EXPECT_FLOAT_EQ(got.acceleration, expected.acceleration) << when;
    EXPECT_FLOAT_EQ(got.minSwipe, expected.minSwipe) << when;
    EXPECT_FLOAT_EQ(got.arrowSpeed, expected.arrowSpeed) << when;
    EXPECT_FLOAT_EQ(got.arrowBounce, expected.arrowBounce) << when;
}
constexpr Getters kFallbacks{10, 1, 45, 3, 0.5f};
// Each value differs from its fallback, so a getter that ignored the asset would be caught. They
// must stay equal to the numbers in the JSON below.
constexpr Getters kAuthored{14, 2.5f, 60, 4, 0.75f};
// A list of members without the outer braces, which is the form LoadSettings is given throughout
// this file.
const char* kAuthoredJson = R"("topSpeed": 14, "accelerationIncrement": 2.5, "minSwipeDistance": 60,
                               "arrowMoveSpeed": 4, "arrowBounceDistance": 0.75, "requireNetworkToPlay": false)";

// The steps run in order on one engine: no manager, a manager without an asset, one with an asset,
// the asset removed, and the manager removed. Each step relies on the state the one before it
// left.
TEST_F(GameSettingsManagerTest, GettersAnswerTheSettingsOrTheFallbacks) {
    ExpectGetters(ReadGetters(), kFallbacks, "no manager");

    AddManager(nullptr, "without settings");
    ExpectGetters(ReadGetters(), kFallbacks, "manager without an asset");
    // With no asset loaded, the manager's own search fails and logs a single error.
    EXPECT_EQ(Log().Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(Log().Contains("[GameSettingsManager]"));
    // Without this, the next AddManager would be refused as a duplicate and the authored values
    // would never apply.
    DestroyImmediate(GameSettingsManager::Instance()->gameObject());

    AddManager(LoadSettings(kAuthoredJson));
    ExpectGetters(ReadGetters(), kAuthored, "manager with an asset");

    // The asset forgotten: the manager no longer has settings.
    engine::AssetDatabase::Clear();
    ExpectGetters(ReadGetters(), kFallbacks, "asset gone");

    // The manager gone.
    AddManager(nullptr);  // a second one is refused while the first lives
    DestroyImmediate(GameSettingsManager::Instance()->gameObject());
    // The frame lets the refused manager finish its destruction too.
    Frames(1);
    ExpectGetters(ReadGetters(), kFallbacks, "manager gone");
}

TEST_F(GameSettingsManagerTest, FindsTheFirstLoadedAssetElseTheOneByName) {
    LoadSettings(R"("topSpeed": 12, "requireNetworkToPlay": false)", "Tuning A", "data/a.json");
    LoadSettings(R"("topSpeed": 18, "requireNetworkToPlay": false)", "Game Settings", "data/b.json");
    AddManager(nullptr);
    // 12 comes from the asset loaded first, although the second one carries the default name "Game
    // Settings". Load order therefore wins over the name.
    EXPECT_FLOAT_EQ(GameSettingsManager::TopSpeed(), 12);
    EXPECT_EQ(Log().Count(engine::LogLevel::Error), 0);
}

// Automatic mode gives -1 whatever the battery does. Otherwise the default rate applies, unless
// the battery is discharging and below 0.15, when the battery-save rate does.
TEST_F(GameSettingsManagerTest, FrameRateRule) {
    struct Case {
        bool automatic;
        BatteryStatus status;
        float level;
        int expected;
    };
    // The limit itself is not low: discharging at 0.15 gives 90, at 0.149 it gives 30. A low level
    // alone is not enough either, as charging at 0.05 still gives 90.
    const Case cases[] = {
        {true, BatteryStatus::Discharging, 0.05f, -1},
        {true, BatteryStatus::Charging, 1.0f, -1},
        {false, BatteryStatus::Discharging, 0.15f, 90},
        {false, BatteryStatus::Discharging, 0.149f, 30},
        {false, BatteryStatus::Discharging, 0.0f, 30},
        {false, BatteryStatus::Charging, 0.05f, 90},
        {false, BatteryStatus::Full, 0.05f, 90},
        {false, BatteryStatus::Unknown, -1.0f, 90},
        {false, BatteryStatus::NotCharging, 0.1f, 90},
    };
    GameSetting* settings = LoadSettings(R"("defaultFrameRate": 90, "batterySaveFrameRate": 30,
                                            "sleepTimeout": -2, "requireNetworkToPlay": false)");
    for (const Case& c : cases) {
        settings->setFrameRateAutomatically = c.automatic;
        device_->batteryStatus = c.status;
        device_->batteryLevel = c.level;
        // 123 is none of the expected results, so a manager that leaves the rate untouched fails
        // the check.
        Device::SetTargetFrameRate(123);
        AddManager(settings);
        EXPECT_EQ(Device::TargetFrameRate(), c.expected)
            << "automatic " << c.automatic << " status " << int(c.status) << " level " << c.level;
        EXPECT_EQ(Device::SleepTimeout(), -2);
        // The rate is decided when a manager wakes, so every case needs a new one, and a live one
        // would block it.
        DestroyImmediate(GameSettingsManager::Instance()->gameObject());
    }
}

// Charging at 0.1 gives the default 60. Discharging at the same level would give 30 if the rule
// ran again, so a steady 60 shows that it ran only at creation.
TEST_F(GameSettingsManagerTest, FrameRateIsDecidedOnceAtCreation) {
    GameSetting* settings = LoadSettings(R"("setFrameRateAutomatically": false, "requireNetworkToPlay": false)");
    device_->batteryStatus = BatteryStatus::Charging;
    device_->batteryLevel = 0.1f;
    AddManager(settings);
    EXPECT_EQ(Device::TargetFrameRate(), 60);
    device_->batteryStatus = BatteryStatus::Discharging;
    Frames(5);
    EXPECT_EQ(Device::TargetFrameRate(), 60);
}

TEST_F(GameSettingsManagerTest, ASecondManagerIsDestroyedAtCreationAndAppliesNothing) {
    AddManager(LoadSettings(R"("sleepTimeout": 30, "requireNetworkToPlay": false)", "Game Settings", "data/a.json"),
               "First");
    GameSettingsManager* first = GameSettingsManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->GetScene(), &Engine().PersistentScene());
    EXPECT_EQ(Device::SleepTimeout(), 30);

    GameSetting* other = LoadSettings(R"("sleepTimeout": 99, "setFrameRateAutomatically": false,
                                         "requireNetworkToPlay": false)",
                                      "Other", "data/b.json");
    // A marker: the second asset has automatic mode off, so applying it would replace -1 with a
    // fixed rate, just as it would turn the sleep timeout from 30 into 99.
    Device::SetTargetFrameRate(-1);
    // Held as a Ref because the object is gone after the next frame.
    engine::Ref<engine::GameObject> second = AddManager(other, "Second")->gameObject();
    EXPECT_EQ(Device::SleepTimeout(), 30);
    EXPECT_EQ(Device::TargetFrameRate(), -1);
    EXPECT_EQ(GameSettingsManager::Instance(), first);
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(GameSettingsManager::Instance(), first);
}

TEST_F(GameSettingsManagerTest, TheStartUpHookSpawnsOnePersistentManager) {
    LoadSettings(R"("topSpeed": 16, "requireNetworkToPlay": false)");
    Engine().Start(-1);  // runs the start-up hooks again
    GameSettingsManager* manager = GameSettingsManager::Instance();
    ASSERT_NE(manager, nullptr);
    // This name tells the spawned manager apart from those AddManager creates.
    EXPECT_EQ(manager->gameObject()->Name(), "GameSettingsManager (Auto-Spawned)");
    EXPECT_EQ(manager->gameObject()->GetScene(), &Engine().PersistentScene());
    EXPECT_FLOAT_EQ(GameSettingsManager::TopSpeed(), 16);

    // Calling the hook while a manager lives must keep that one and add no other, hence the count
    // of 1 below.
    GameSettingsManager::AutoInitialize();
    EXPECT_EQ(GameSettingsManager::Instance(), manager);
    EXPECT_EQ(engine::FindObjectsOfType<GameSettingsManager>().size(), 1u);
}

TEST(GameSettingAsset, DefaultsAndEditorClamp) {
    GameSetting s;
    EXPECT_EQ(s.Name(), "Game Settings");
    EXPECT_EQ(s.webGLPrefix, "Quenderholt_");
    EXPECT_EQ(s.defaultFrameRate, GameSetting::FrameRateOption::Rate60);
    EXPECT_EQ(s.batterySaveFrameRate, GameSetting::FrameRateOption::Rate30);
    EXPECT_EQ(s.sleepTimeout, -1);
    EXPECT_EQ(s.pingTimeoutSeconds, 2);
    // Only the path is checked, so the host can change without breaking this test.
    EXPECT_NE(s.pingUrl.find("/generate_204"), std::string::npos);
    EXPECT_EQ(s.networkText01, "No Internet Connection");
    EXPECT_EQ(s.networkText02, "Please check your internet connection and try again");
    struct Case {
        float edited, stored;
    };
    // OnValidate clamps topSpeed to 1 to 20: 0.5 is raised to 1 and 25 lowered to 20, while 15 and
    // both limits stay as they are.
    for (Case c : {Case{0.5f, 1}, Case{25, 20}, Case{15, 15}, Case{1, 1}, Case{20, 20}}) {
        s.topSpeed = c.edited;
        s.OnValidate();
        EXPECT_FLOAT_EQ(s.topSpeed, c.stored) << c.edited;
    }
}

TEST(GameSettingAsset, TheShippedAssetLoadsAndIsFoundByName) {
    // This test has no fixture, so it empties the database itself; otherwise an asset left by
    // another test could be the one found.
    engine::AssetDatabase::Clear();
    ASSERT_EQ(LoadShippedAsset("data/GameSettings.json"), 0);
    GameSetting* shipped = GameSetting::Instance();
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->Name(), "Game Settings");
    EXPECT_EQ(shipped->webGLPrefix, "Quenderholt_");
    // Besides tidying up, this shows that Instance depends on the database: once it is empty, the
    // lookup gives null rather than the earlier asset.
    engine::AssetDatabase::Clear();
    EXPECT_EQ(GameSetting::Instance(), nullptr);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
