// The level flow: start-up from the save, the load's order of work and its events, colour presets, the
// displayed number through Next, Previous and Restart, passengers, victory and the unlock rule.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "LevelManager.h"
#include "LevelTestWorld.h"
#include "SaveController.h"
#include "TrainController.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Material.h"
#include "support/TrainProbe.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Color;

// Fixture for the manager's tests: the builder world of LevelWorld plus an in-memory save, one
// train, one rail block and one paint whose material shows which colour preset was applied last.
// The level list starts empty; a test fills it with AddLevels and then makes the manager, whose
// first frame does the start-up load.
class LevelFlow : public leveltest::LevelWorld {
protected:
    void SetUp() override {
        LevelWorld::SetUp();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        GameTestHooks::ResetSaveController();
        // The events are static members, so handlers outlive the manager and the test that
        // subscribed them unless they are cleared here and in TearDown.
        ClearEvents();

        train_ = Element("Train", ElementCategory::Train, "TrainTile");
        block_ = Element("Block", ElementCategory::Rail);
        material_ = static_cast<engine::Material*>(engine::AssetDatabase::Add(std::make_unique<engine::Material>()));
        // White is in none of the presets below, so a material that is still white means no preset
        // has been applied to it.
        material_->SetColor("_BaseColor", Color::White());
        paint_ = Element("Paint", ElementCategory::Color);
        paint_->material = material_;

        database_ = static_cast<LevelDatabase*>(engine::AssetDatabase::Add(std::make_unique<LevelDatabase>()));
        database_->availableColors = {paint_};
        presets_ = static_cast<ColorPresetDatabase*>(engine::AssetDatabase::Add(std::make_unique<ColorPresetDatabase>()));
        // Two regular palettes and one Gold Rail palette: a regular level can switch between Red
        // and Blue on each load, while a Gold Rail level has nothing but Gold to choose from.
        presets_->presets = {
            {"Red", {Color(1, 0, 0)}, false},
            {"Gold", {Color(1, 0.8f, 0)}, true},
            {"Blue", {Color(0, 0, 1)}, false},
        };
        database_->colorPresetDatabase = presets_;
    }
    // The handlers go first: they capture locals of the test body by reference, and those are
    // already gone when TearDown runs, so an event raised during the teardown would write to dead
    // variables.
    void TearDown() override {
        ClearEvents();
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(nullptr);
        LevelWorld::TearDown();
    }
    static void ClearEvents() {
        LevelManager::OnLevelLoadedEvent.Clear();
        LevelManager::OnPassengerAddedEvent.Clear();
        LevelManager::OnLevelVictoryEvent.Clear();
        LevelManager::OnLevelDefeatEvent.Clear();
    }

    // Levels of 2 by 2 cells with a train on cell 0 and `goal` passengers; the letters say which are Gold Rail.
    void AddLevels(std::string_view kinds, int goal = 3) {
        // One level for each letter, appended to the list: "RGRR" gives four levels with Gold Rail
        // at index 1. Any letter other than G makes a regular level. The name takes the list's
        // size before the append, so a second call would go on counting instead of starting again
        // at L0.
        for (char k : kinds) {
            LevelData* level = Level(2, 2, "L" + std::to_string(database_->allLevels.size()));
            // The block sits on the corner opposite cell 0, which is (0, 0), so it does not share
            // a cell with the train.
            Put(level, 1, 1, block_);
            level->levelTrain = train_;
            level->trainIndex = 0;
            level->maximumPassengers = goal;
            level->isGoldRailLevel = k == 'G';
            database_->allLevels.push_back(level);
        }
    }
    // A manager on its own object, wired to the fixture's builder; Start runs on the next frame.
    LevelManager* Manager() { return AddManager(database_); }
    // Presets write into the shared material asset, so the colour is read there and not from a
    // built piece.
    Color Paint() const { return material_->GetColor("_BaseColor"); }

    LevelElement* train_ = nullptr;
    LevelElement* block_ = nullptr;
    LevelElement* paint_ = nullptr;
    engine::Material* material_ = nullptr;
    LevelDatabase* database_ = nullptr;
    ColorPresetDatabase* presets_ = nullptr;
};

TEST_F(LevelFlow, StartLoadsTheSavedLevelClampedIntoTheList) {
    AddLevels("RRRRR");
    struct Case {
        int saved, loaded;
    };
    // With five levels the valid indices are 0 to 4: a saved 2 is kept, 7 comes down to 4 and -3
    // goes up to 0. The clamped index is also written back to the save, while the displayed number
    // 9 is independent of it and passes through start-up unchanged.
    for (Case c : {Case{2, 2}, Case{7, 4}, Case{-3, 0}}) {
        SCOPED_TRACE(c.saved);
        SaveController::SetCurrentSavedLevel(c.saved);
        SaveController::SetDisplayLevelNumber(9);
        LevelManager* m = Manager();
        Frames(1);
        EXPECT_EQ(m->CurrentLevelIndex(), c.loaded);
        EXPECT_EQ(SaveController::CurrentSavedLevel(), c.loaded);
        EXPECT_EQ(m->DisplayLevelNumber(), 9);
        EXPECT_EQ(builder_->levelDataToBuild, database_->allLevels[static_cast<size_t>(c.loaded)]);
        EXPECT_EQ(Built("TrainTile").size(), 1u);
        // The manager has to be gone before the next round makes another one, because a second
        // manager removes itself while the first one lives.
        engine::DestroyImmediate(m->gameObject());
    }
}

TEST_F(LevelFlow, StartPassesOverSavedLevelsThatCannotBeBuilt) {
    // Levels 1 and 2 have no width and no depth, level 3 is an empty slot: a game saved on any of them
    // starts on the next level that builds, wrapping round, and says so.
    AddLevels("RRRRR");
    // One level for each reason to refuse: no width, a negative depth and an empty slot. That
    // leaves levels 0 and 4 buildable, so a search from 1, 2 or 3 goes upward and ends on 4, not
    // back on 0.
    database_->allLevels[1]->gridSizeX = 0;
    database_->allLevels[2]->gridSizeY = -2;
    database_->allLevels[3] = nullptr;
    struct Case {
        int saved, loaded;
        const char* reason;  // null: no error
    };
    for (Case c : {Case{1, 4, "grid size 0 x 2 has a side below 1"}, Case{2, 4, "grid size 2 x -2 has a side below 1"},
                   Case{3, 4, "its slot in allLevels is empty"}, Case{4, 4, nullptr}}) {
        SCOPED_TRACE(c.saved);
        SaveController::SetCurrentSavedLevel(c.saved);
        // A new capture for each case keeps the count of exactly one message from including the
        // errors of earlier rounds.
        engine::LogCapture log;
        LevelManager* m = Manager();
        Frames(1);
        EXPECT_EQ(m->CurrentLevelIndex(), c.loaded);
        EXPECT_EQ(builder_->levelDataToBuild, database_->allLevels[static_cast<size_t>(c.loaded)]);
        EXPECT_EQ(Built("TrainTile").size(), 1u);
        if (c.reason) {
            EXPECT_EQ(log.CountContaining("[LevelManager] Level " + std::to_string(c.saved) + " (no file) cannot be built: " +
                                          c.reason + "; starting with level 4 instead."),
                      1);
        } else {
            EXPECT_FALSE(log.Contains("cannot be built"));
        }
        engine::DestroyImmediate(m->gameObject());
    }
    // Now level 0 is the last buildable one. Starting from 4 the search runs past the end of the
    // list and must go on from the front to find it.
    database_->allLevels[4]->gridSizeX = 0;
    SaveController::SetCurrentSavedLevel(4);
    LevelManager* m = Manager();
    Frames(1);
    EXPECT_EQ(m->CurrentLevelIndex(), 0) << "wraps to the first level";
}

TEST_F(LevelFlow, StartPassesOverASavedLevelLargerThanTheLargestGrid) {
    AddLevels("RR");
    // One cell over the limit on one side is enough to refuse the level; the other side stays at
    // 2, so the test also shows that the sides are checked separately and not by their product.
    database_->allLevels[0]->gridSizeY = LevelData::MaxGridSize + 1;
    SaveController::SetCurrentSavedLevel(0);
    engine::LogCapture log;
    LevelManager* m = Manager();
    Frames(1);
    EXPECT_EQ(m->CurrentLevelIndex(), 1);
    EXPECT_TRUE(log.Contains("[LevelManager] Level 0 (no file) cannot be built: grid size 2 x 257 is larger than 256 x 256; "
                             "starting with level 1 instead."));
}

TEST_F(LevelFlow, LoadRaisesLevelLoadedBeforeTheRebuildWithGoalAndColoursSet) {
    AddLevels("RG", 7);
    LevelManager* m = Manager();
    Frames(1);
    ASSERT_EQ(Built("TrainTile").size(), 1u);
    // A Ref turns false once its object is destroyed, which a plain pointer cannot show; the
    // handler and the checks after the load both depend on that.
    engine::Ref<engine::GameObject> oldTrain(Built("TrainTile")[0]);
    // One passenger is counted beforehand so that the zero seen in the handler proves a reset and
    // is not just the starting value.
    m->AddPassenger();

    std::vector<std::string> seen;
    // Subscribed after the first frame, so the start-up load is not recorded. The handler runs
    // inside LoadLevel, and its checks fix what listeners may rely on: count, goal, palette and
    // saved index already belong to the new level, while the pieces in the scene are still those
    // of the old one.
    LevelManager::OnLevelLoadedEvent.Subscribe([&](int index, bool gold) {
        seen.push_back(std::to_string(index) + (gold ? " gold" : " regular"));
        EXPECT_EQ(m->CurrentPassengers(), 0);
        EXPECT_EQ(m->RemainingPassengersNeeded(), 7);
        EXPECT_EQ(Paint(), Color(1, 0.8f, 0));  // the Gold Rail palette is already applied
        EXPECT_TRUE(oldTrain);                   // the old level still stands
        EXPECT_EQ(SaveController::CurrentSavedLevel(), 1);
    });
    m->LoadLevel(1);
    EXPECT_EQ(seen, std::vector<std::string>{"1 gold"});
    EXPECT_FALSE(oldTrain);
    EXPECT_EQ(Built("TrainTile").size(), 1u);
    EXPECT_TRUE(m->IsCurrentLevelGoldRail());
}

TEST_F(LevelFlow, OutOfRangeLoadLogsAndLeavesTheLevelStanding) {
    engine::LogCapture log;
    AddLevels("RR");
    LevelManager* m = Manager();
    Frames(1);
    engine::Ref<engine::GameObject> train(Built("TrainTile")[0]);
    int loads = 0;
    LevelManager::OnLevelLoadedEvent.Subscribe([&](int, bool) { ++loads; });
    // With two levels, 2 is the first index past the end and -1 the last one before the start.
    // Unlike the saved index at start-up, an index passed to LoadLevel is not clamped: the call is
    // refused before the event, the rebuild and the change of index.
    m->LoadLevel(2);
    m->LoadLevel(-1);
    EXPECT_EQ(log.CountContaining("[LevelManager] Level index out of bounds!"), 2);
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(train);
    EXPECT_EQ(m->CurrentLevelIndex(), 0);
}

TEST_F(LevelFlow, PassengersCountToTheGoalThenVictoryAndUnlockOnce) {
    AddLevels("RRR", 3);
    SaveController::SetCurrentSavedLevel(1);
    LevelManager* m = Manager();
    Frames(1);
    std::vector<std::pair<int, int>> added;
    std::vector<bool> victories;
    LevelManager::OnPassengerAddedEvent.Subscribe([&](int now, int goal) { added.emplace_back(now, goal); });
    LevelManager::OnLevelVictoryEvent.Subscribe([&](bool gold) { victories.push_back(gold); });
    // One call more than the goal of 3: the fourth passenger raises no event, so listeners never
    // see a count above the goal.
    for (int i = 0; i < 4; ++i) m->AddPassenger();
    EXPECT_EQ(added, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(victories.empty());  // the train's victory wave runs first
    RunFor(3.0);
    EXPECT_EQ(victories, std::vector<bool>{false});
    // The level won was index 1, so the unlocked index becomes 2, the one after it.
    EXPECT_EQ(SaveController::UnlockedLevel(), 2);
    EXPECT_TRUE(Built("TrainTile")[0]->GetComponent<TrainController>()->HasWon());

    // Winning a level below the unlocked one leaves it alone.
    m->LoadLevel(0);
    // Winning level 0 would unlock index 1, which is below the 2 already reached; the unlocked
    // index may rise but must not fall back.
    for (int i = 0; i < 3; ++i) m->AddPassenger();
    EXPECT_EQ(SaveController::UnlockedLevel(), 2);
    RunFor(3.0);
    EXPECT_EQ(victories.size(), 2u);
}

TEST_F(LevelFlow, VictoryWithoutATrainIsRaisedAtOnceWithTheGoldFlag) {
    AddLevels("G", 1);
    // An index of -1 leaves the level without a train, so there is no victory wave to wait for.
    // With a goal of 1 the event has to arrive inside the AddPassenger call, as no frame runs
    // between that call and the check.
    database_->allLevels[0]->trainIndex = -1;
    LevelManager* m = Manager();
    Frames(1);
    std::vector<bool> victories;
    LevelManager::OnLevelVictoryEvent.Subscribe([&](bool gold) { victories.push_back(gold); });
    m->AddPassenger();
    EXPECT_EQ(victories, std::vector<bool>{true});

    int defeats = 0;
    LevelManager::OnLevelDefeatEvent.Subscribe([&] { ++defeats; });
    m->TriggerLevelDefeat();
    EXPECT_EQ(defeats, 1);
}

// Going forward, the level being entered decides whether the number rises; going back, the level
// being left decides whether it drops. Crossing the same border both ways therefore cancels out: 0
// to 1 to 2 shows 5, 5, 6, and the way back shows 5, 5.
TEST_F(LevelFlow, DisplayedNumberCountsRegularLevelsThroughNextAndPrevious) {
    AddLevels("RGRR");
    SaveController::SetDisplayLevelNumber(5);
    LevelManager* m = Manager();
    Frames(1);
    std::vector<int> shown{m->DisplayLevelNumber()};
    m->NextLevel();  // into the Gold Rail level: no rise
    shown.push_back(m->DisplayLevelNumber());
    m->NextLevel();
    shown.push_back(m->DisplayLevelNumber());
    EXPECT_EQ(shown, (std::vector<int>{5, 5, 6}));
    EXPECT_EQ(m->CurrentLevelIndex(), 2);
    EXPECT_EQ(SaveController::DisplayLevelNumber(), 6);

    m->RestartLevel();
    EXPECT_EQ(m->CurrentLevelIndex(), 2);
    EXPECT_EQ(m->DisplayLevelNumber(), 6);

    m->PreviousLevel();  // leaving a regular level: drops
    EXPECT_EQ(m->CurrentLevelIndex(), 1);
    EXPECT_EQ(m->DisplayLevelNumber(), 5);
    m->PreviousLevel();  // leaving the Gold Rail level: stays
    EXPECT_EQ(m->CurrentLevelIndex(), 0);
    EXPECT_EQ(m->DisplayLevelNumber(), 5);
    // The wrap follows the same rule as any other step back: level 0 is regular, so leaving it
    // takes 5 down to 4 although the index jumps up from 0 to 3.
    m->PreviousLevel();  // wraps to the last level
    EXPECT_EQ(m->CurrentLevelIndex(), 3);
    EXPECT_EQ(m->DisplayLevelNumber(), 4);
    EXPECT_EQ(SaveController::DisplayLevelNumber(), 4);
}

// The next level's number and the level itself reach the disk together, and the largest number stays.
TEST_F(LevelFlow, NextSavesTheNumberAndTheLevelInOneSaveAndTheNumberNeverOverflows) {
    // The test shares ownership of the disk with the backend, so it can count the saves and read
    // what was really stored, not just what the running game holds in memory.
    auto disk = std::make_shared<engine::MemoryPreferencesDisk>();
    engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>(disk));
    AddLevels("RRR");
    // One below the largest int: the first NextLevel reaches the limit and the second would
    // overflow, which is undefined for a signed int, so the number must stop there while the level
    // index still moves on to 2.
    SaveController::SetDisplayLevelNumber(std::numeric_limits<int>::max() - 1);
    LevelManager* m = Manager();
    Frames(1);
    // Taken after the start-up frame so that saves made there are not counted. Exactly one more
    // save for NextLevel means the game cannot be stopped between storing the number and storing
    // the level, which would leave them out of step.
    const int before = disk->saveCount;
    m->NextLevel();
    EXPECT_EQ(disk->saveCount, before + 1);
    EXPECT_EQ(disk->saved.at("DisplayLevelNumber"), engine::PreferenceValue(std::numeric_limits<int>::max()));
    EXPECT_EQ(disk->saved.at("CurrentSavedLevel"), engine::PreferenceValue(1));
    m->NextLevel();
    EXPECT_EQ(m->DisplayLevelNumber(), std::numeric_limits<int>::max());
    EXPECT_EQ(disk->saved.at("DisplayLevelNumber"), engine::PreferenceValue(std::numeric_limits<int>::max()));
    EXPECT_EQ(disk->saved.at("CurrentSavedLevel"), engine::PreferenceValue(2));
}

TEST_F(LevelFlow, PreviousNeverTakesTheNumberBelowOne) {
    AddLevels("RR");
    LevelManager* m = Manager();
    Frames(1);
    // Level 0 is regular, so the step back would lower the number; it is held at 1 while the index
    // still wraps to the last level.
    m->PreviousLevel();
    EXPECT_EQ(m->DisplayLevelNumber(), 1);
    EXPECT_EQ(m->CurrentLevelIndex(), 1);
}

TEST_F(LevelFlow, NextFromTheLastLevelDrawsAnyLevelAndStillCounts) {
    AddLevels("RRRR");
    SaveController::SetCurrentSavedLevel(3);
    LevelManager* m = Manager();
    Frames(1);
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
        // Returns to the last level for each draw, since NextLevel from any other level would
        // simply go one up. The number is read after this load, so the rise by one belongs to
        // NextLevel alone.
        m->LoadLevel(3);
        const int before = m->DisplayLevelNumber();
        m->NextLevel();
        drawn.insert(m->CurrentLevelIndex());
        EXPECT_EQ(m->DisplayLevelNumber(), before + 1);
    }
    // The last level may be drawn again itself. If the four levels are equally likely, forty draws
    // miss a given one with a chance of 0.75 to the power of 40, about 1 in 100,000, so the test
    // hardly ever fails by luck.
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(LevelFlow, TestPlayCountsTheRegularLevelsUpToTheCurrentOne) {
    AddLevels("RGRGR");
    SaveController::SetDisplayLevelNumber(40);
    LevelManager* m = Manager();
    Frames(1);
    m->SetTestPlay(true);
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        m->LoadLevel(i);
        shown.push_back(m->DisplayLevelNumber());
    }
    // In test play the number comes from the position in the list, not from the saved 40: index 3
    // has the regular levels 0 and 2 up to it and shows 2, and index 4 is regular itself and shows
    // 3.
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 2, 2, 3}));
    m->NextLevel();  // test play never moves the saved number
    EXPECT_EQ(SaveController::DisplayLevelNumber(), 40);
}

TEST_F(LevelFlow, PresetsMatchTheGoldFlagAndNeverRepeatWhileAnotherExists) {
    AddLevels("RG");
    LevelManager* m = Manager();
    Frames(1);
    std::vector<std::string> names;
    // With two regular palettes and no repeats, the six loads have to alternate between Red and
    // Blue.
    for (int i = 0; i < 6; ++i) {
        m->LoadLevel(0);
        names.push_back(m->LastAppliedColorPreset()->presetName);
        EXPECT_EQ(Paint(), m->LastAppliedColorPreset()->colors[0]);
    }
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_NE(names[i], names[i - 1]);
        EXPECT_NE(names[i], "Gold");
    }
    // The rule against repeats gives way when one palette is all that matches; otherwise a Gold
    // Rail level loaded twice in a row would be left without one.
    for (int i = 0; i < 3; ++i) {
        m->LoadLevel(1);
        EXPECT_EQ(m->LastAppliedColorPreset()->presetName, "Gold");  // the only Gold Rail palette, every time
        EXPECT_EQ(Paint(), Color(1, 0.8f, 0));
    }
}

TEST_F(LevelFlow, PresetProblemsWarnAndLeaveTheColours) {
    AddLevels("R");
    engine::LogCapture log;
    LevelManager* m = Manager();
    // Replaced before the first frame, so the start-up load already finds nothing for a regular
    // level. It warns and does not fall back on a palette of the wrong kind.
    presets_->presets = {{"OnlyGold", {Color(1, 1, 0)}, true}};
    Frames(1);
    EXPECT_TRUE(log.Contains("[LevelManager] No saved presets match isGoldRailPreset=False"));
    EXPECT_EQ(Paint(), Color::White());

    presets_->presets.clear();
    m->LoadLevel(0);
    EXPECT_TRUE(log.Contains("[LevelManager] ColorPresetDatabase has no saved presets"));

    database_->colorPresetDatabase = nullptr;
    m->LoadLevel(0);
    EXPECT_TRUE(log.Contains("[LevelManager] No ColorPresetDatabase is assigned"));

    // The manager's own database wins over the level database's.
    auto* own = static_cast<ColorPresetDatabase*>(engine::AssetDatabase::Add(std::make_unique<ColorPresetDatabase>()));
    own->presets = {{"Green", {Color(0, 1, 0)}, false}};
    m->colorPresetDatabase = own;
    // The level database points to its presets again, but that list was emptied above. Had the
    // manager used it, the paint would still be white, so green can come only from the manager's
    // own database.
    database_->colorPresetDatabase = presets_;
    m->LoadLevel(0);
    EXPECT_EQ(Paint(), Color(0, 1, 0));
}

TEST_F(LevelFlow, WagonSizeAndSkinsComeFromTheLevelWhenItSaysSo) {
    AddLevels("RRR");
    database_->allLevels[0]->passengersPerWagon = 4;
    database_->allLevels[1]->passengersPerWagon = 0;
    database_->allLevels[2]->forceTrainSkins = true;
    database_->allLevels[2]->forcedLocomotiveSkinIndex = 2;
    // Skins 2 and 5 are not among the unlocked 0 and 1: a level may force a skin the player does
    // not own, and the locomotive and the wagons can be given different ones.
    database_->allLevels[2]->forcedWagonSkinIndex = 5;
    SaveController::SetUnlockedSkins({0, 1});  // only a bought skin is worn
    SaveController::SetSelectedSkin(1);
    LevelManager* m = Manager();
    EXPECT_EQ(m->passengersPerWagon, 6);
    Frames(1);
    EXPECT_EQ(m->passengersPerWagon, 4);
    auto* t = engine::FindObjectOfType<TrainController>();
    EXPECT_EQ(t->AppliedLocomotiveSkin(), 1);
    EXPECT_EQ(TrainProbe(t).AppliedWagonSkin(), 1);
    m->LoadLevel(1);
    EXPECT_EQ(m->passengersPerWagon, 4);  // 0 keeps the previous level's value
    m->LoadLevel(2);
    // The load replaced the train, so it has to be looked up again; the earlier pointer belongs to
    // the destroyed one.
    t = engine::FindObjectOfType<TrainController>();
    EXPECT_EQ(t->AppliedLocomotiveSkin(), 2);
    EXPECT_EQ(TrainProbe(t).AppliedWagonSkin(), 5);
}

TEST_F(LevelFlow, TheSavedLevelIsBuiltOnceAndItsTrainKeepsTheForcedSkinsThroughItsStart) {
    AddLevels("RR");
    database_->allLevels[1]->forceTrainSkins = true;
    database_->allLevels[1]->forcedLocomotiveSkinIndex = 2;
    database_->allLevels[1]->forcedWagonSkinIndex = 3;
    SaveController::SetCurrentSavedLevel(1);
    SaveController::SetSelectedSkin(1);
    // Level 0 forces no skins. If the builder built it as well as the manager's choice, a second
    // train or the wrong one would turn up in the checks below.
    builder_->levelDataToBuild = database_->allLevels[0];  // as the scene may leave it
    Manager();
    // More than one frame, so that the train's own start has run too and had its chance to put the
    // selected skin 1 over the forced 2 and 3.
    Frames(3);
    auto trains = engine::FindObjectsOfType<TrainController>(true);
    ASSERT_EQ(trains.size(), 1u);
    EXPECT_EQ(builder_->levelDataToBuild, database_->allLevels[1]);
    EXPECT_EQ(trains[0]->AppliedLocomotiveSkin(), 2);
    EXPECT_EQ(TrainProbe(trains[0]).AppliedWagonSkin(), 3);
    EXPECT_EQ(Built("TrainTile").size(), 1u);
}

TEST_F(LevelFlow, SecondManagerRemovesItselfAndAMissingBuilderIsCreated) {
    AddLevels("RR");
    // Without the fixture's builder the manager finds none in the scene and has to make its own.
    engine::DestroyImmediate(builderObject_);
    engine::GameObject* go = engine::GameObject::Create("LevelManager");
    // The object stays inactive until the database is assigned, so the manager does not wake up
    // with a null one. The instance and the new builder are there as soon as it is activated,
    // before any frame runs.
    go->SetActive(false);
    auto* m = go->AddComponent<LevelManager>();
    m->database = database_;
    go->SetActive(true);
    EXPECT_EQ(LevelManager::Instance(), m);
    engine::GameObject* auto_ = engine::FindGameObject("[Auto] Level_Environment_Builder");
    ASSERT_NE(auto_, nullptr);
    EXPECT_EQ(m->levelBuilder.Get(), auto_->GetComponent<LevelBuilder>());

    engine::GameObject* second = engine::GameObject::Create("Second");
    engine::Ref<engine::GameObject> secondRef(second);
    second->AddComponent<LevelManager>();
    // This frame both removes the second manager and runs the first one's start-up load, which
    // builds through the created builder.
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(LevelManager::Instance(), m);
    EXPECT_EQ(m->CurrentLevelIndex(), 0);
    EXPECT_NE(auto_->transform()->Find("TrainTile(Clone)"), nullptr);
}

TEST_F(LevelFlow, LevelCentreAndWidthForTheCamera) {
    AddLevels("R");
    database_->allLevels[0]->gridSizeX = 9;
    LevelManager* m = Manager();
    m->tileSize = 2;
    Frames(1);
    // The middle one of nine columns has index 4, and 4 times a tile of 2 gives 8; half of the
    // full width of 18 would be 9. The grid size below stays a count of cells and is not scaled by
    // the tile.
    EXPECT_FLOAT_EQ(m->GetLevelCenterX(), 8.0f);
    EXPECT_FLOAT_EQ(m->GetLevelGridSizeX(), 9.0f);
    // With the list emptied under a running manager the current index points at nothing, and the
    // camera's queries must answer with fixed defaults, 0 and 28, instead of reading past the end.
    database_->allLevels.clear();
    EXPECT_FLOAT_EQ(m->GetLevelCenterX(), 0.0f);
    EXPECT_FLOAT_EQ(m->GetLevelGridSizeX(), 28.0f);
    EXPECT_EQ(m->CurrentLevelData(), nullptr);
}

}  // namespace
}  // namespace Velmor::Quenderholt
