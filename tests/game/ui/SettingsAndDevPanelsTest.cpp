// What the settings switches and the developer panel's buttons do, on a bare engine with the level flow on
// three small levels: each switch stores its own value (with the vibrations it gives), and Next, Previous and
// Unlock all move the level, the displayed number and the saved skins as they say.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "LevelElement.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "StationManager.h"
#include "UI/UIDev.h"
#include "UI/UISettings.h"
#include "UI/UIStation.h"
#include "game/RecordingPhone.h"
#include "game/level/LevelTestWorld.h"
#include "engine/platform/Preferences.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

// Runs the panels against replaceable global state: preferences kept in memory and a phone that
// counts vibrations. Tests act through toggles and buttons, then read the result back from
// SaveController, the level manager and the phone. Since the save state, preferences backend and
// level events are reached statically, they outlive a fixture object and are reset around each
// test.
class SettingsAndDevPanels : public leveltest::LevelWorld {
protected:
    // The save state, the memory backend and the phone are put in place before the level world is
    // set up, so anything that setup reads or triggers already meets the test's replacements.
    void SetUp() override {
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        phone_.emplace();
        LevelWorld::SetUp();
    }
    // The world goes first, while the phone and preferences it may still use exist. Clearing the
    // static events keeps this test's listeners from being called in the next one, and the backend
    // is released only after the save controller has been reset.
    void TearDown() override {
        LevelWorld::TearDown();
        LevelManager::OnLevelLoadedEvent.Clear();
        LevelManager::OnPassengerAddedEvent.Clear();
        phone_.reset();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
    }
    // A running total since the phone was created, so a single action is measured as a difference.
    int Vibrations() const { return phone_->Vibrations(); }

    // The level flow on three regular levels, started on `level`.
    LevelManager* Levels(int level) {
        auto* database = static_cast<LevelDatabase*>(engine::AssetDatabase::Add(std::make_unique<LevelDatabase>()));
        for (int i = 0; i < 3; ++i) database->allLevels.push_back(Level(2, 2, "L" + std::to_string(i)));
        // The level is saved before the manager is added, because the manager takes its starting
        // level from the save; the frame that follows lets it start.
        SaveController::SetCurrentSavedLevel(level);
        LevelManager* manager = AddManager(database);
        Frames(1);
        return manager;
    }
    static engine::Button* ButtonUnder(engine::GameObject* parent, const char* name) {
        return engine::CreateUIObject(name, parent->transform())->AddComponent<engine::Button>();
    }
    // Optional so that SetUp and TearDown decide when the phone exists, not the fixture's own
    // construction and destruction.
    std::optional<testing_phone::RecordingPhone> phone_;
};

TEST_F(SettingsAndDevPanels, EachSwitchStoresItsOwnValue) {
    // Both values are stored before the panel exists, so the toggles can only show them by reading
    // the save.
    SaveController::SetSoundEnabled(true);
    SaveController::SetHapticsEnabled(true);
    engine::GameObject* panel = engine::CreateUIObject("Settings");
    auto* settings = panel->AddComponent<UISettings>();
    settings->soundToggle = engine::CreateUIObject("Sound", panel->transform())->AddComponent<engine::Toggle>();
    settings->HapticToggle = engine::CreateUIObject("Vibration", panel->transform())->AddComponent<engine::Toggle>();
    Frames(1);
    ASSERT_TRUE(settings->soundToggle->isOn());
    ASSERT_TRUE(settings->HapticToggle->isOn());
    EXPECT_EQ(Vibrations(), 0) << "showing the stored state changes nothing";

    struct Step {
        const char* what;
        engine::Toggle* toggle;
        bool isOn;
        bool sound, vibration;
        int vibrations;  // given by the switch
    };
    // The steps build on each other, and each row checks both stored values, so a switch that
    // wrote the other's setting would fail. The sound switch vibrates only while vibration is
    // enabled: one when sound goes off in the first row, none when it comes back on in the third.
    const Step steps[] = {
        {"sound off: a light vibration first", settings->soundToggle.Get(), false, false, true, 1},
        {"vibration off: none", settings->HapticToggle.Get(), false, false, false, 0},
        {"sound on, vibration still off", settings->soundToggle.Get(), true, true, false, 0},
        {"vibration on: a confirming vibration", settings->HapticToggle.Get(), true, true, true, 1},
        {"vibration off again", settings->HapticToggle.Get(), false, true, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = Vibrations();
        s.toggle->SetIsOn(s.isOn);
        EXPECT_EQ(SaveController::SoundEnabled(), s.sound);
        EXPECT_EQ(SaveController::HapticsEnabled(), s.vibration);
        EXPECT_EQ(Vibrations() - before, s.vibrations);
    }
}

TEST_F(SettingsAndDevPanels, TheDeveloperButtonsMoveTheLevelAndUnlockEverySkin) {
    // The displayed number is separate from the level index: here 5 goes with index 1. Next must
    // raise both, to 6 and 2, and two presses of Previous must then lower them to 4 and 0.
    SaveController::SetDisplayLevelNumber(5);
    LevelManager* levels = Levels(1);
    ASSERT_EQ(levels->CurrentLevelIndex(), 1);

    // A station that has never been shown, with four skins of which 0 and 2 are owned.
    LevelElement catalogue;
    for (int i = 0; i < 4; ++i) catalogue.trainSkins.push_back(TrainSkinEntry{"skin" + std::to_string(i)});
    engine::GameObject* stationPanel = engine::CreateUIObject("Station");
    // Hidden before the component is added, so the station has not woken when the unlock button
    // needs it.
    stationPanel->SetActive(false);
    auto* station = stationPanel->AddComponent<StationManager>();
    station->trainSkinData = &catalogue;
    SaveController::SetUnlockedSkins({0, 2});

    engine::GameObject* devObject = engine::CreateUIObject("Dev");
    devObject->SetActive(false);  // wired before it wakes, as the scene has it
    auto* dev = devObject->AddComponent<UIDev>();
    engine::GameObject* panel = engine::CreateUIObject("DevPanel", devObject->transform());
    dev->mainPanel = panel;
    dev->nextLevelButton = ButtonUnder(panel, "Next");
    dev->previousLevelButton = ButtonUnder(panel, "Previous");
    dev->unlockAllButton = ButtonUnder(panel, "UnlockAll");
    devObject->SetActive(true);
    Frames(1);
    // The panel starts closed once the developer object has run a frame; Toggle then opens it.
    ASSERT_FALSE(panel->ActiveSelf());
    dev->Toggle();
    ASSERT_TRUE(panel->ActiveSelf());

    dev->nextLevelButton->Press();
    Frames(1);
    EXPECT_EQ(levels->CurrentLevelIndex(), 2);
    EXPECT_EQ(levels->DisplayLevelNumber(), 6);
    EXPECT_EQ(SaveController::CurrentSavedLevel(), 2);
    for (int i = 0; i < 2; ++i) {
        dev->previousLevelButton->Press();
        Frames(1);
    }
    EXPECT_EQ(levels->CurrentLevelIndex(), 0);
    EXPECT_EQ(levels->DisplayLevelNumber(), 4);
    EXPECT_EQ(SaveController::DisplayLevelNumber(), 4);

    dev->unlockAllButton->Press();
    // The comparison includes order: the owned skins 0 and 2 keep their places, and the missing 1
    // and 3 are appended without duplicates.
    EXPECT_EQ(SaveController::GetUnlockedSkins(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_FALSE(stationPanel->ActiveSelf()) << "found while hidden, and left hidden";
}

}  // namespace
}  // namespace Velmor::Quenderholt
