// The save store: keys and defaults, the prefix and the clean start, the unlocked-skins text, and when
// changes reach the disk (at once, batched by a scene copy, flushed when the app pauses or quits).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <thread>

#include "GameMessage.h"
#include "ServicesFixture.h"
#include "UI/UICoins.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::Preferences;

class SaveControllerTest : public ServicesFixture {
protected:
    // A scene copy of the store referencing `settings` (may be null).
    SaveController* AddSceneCopy(GameSetting* settings, const std::string& name = "SaveController") {
        // The copy is activated only after its settings are assigned, so it wakes with them in
        // place. A null settings pointer is passed on as it is and stands for a scene copy whose
        // reference was left empty.
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* copy = go->AddComponent<SaveController>();
        copy->gameSettings = settings;
        go->SetActive(true);
        return copy;
    }
};

TEST_F(SaveControllerTest, FreshInstallReadsTheDefaults) {
    LoadSettings("");
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    // The getters run while the table is built, before a setter has been called. PlayerCoins has
    // no default of its own: it hands back the caller's number, which the rows with 500 and 0
    // show.
    const Case cases[] = {
        {"SoundEnabled", SaveController::SoundEnabled(), 1},
        {"HapticsEnabled", SaveController::HapticsEnabled(), 1},
        {"CurrentSavedLevel", SaveController::CurrentSavedLevel(), 0},
        {"UnlockedLevel", SaveController::UnlockedLevel(), 0},
        {"DisplayLevelNumber", SaveController::DisplayLevelNumber(), 1},
        {"SelectedSkin", SaveController::SelectedSkin(), 0},
        {"PlayerCoins(500)", SaveController::PlayerCoins(500), 500},
        {"PlayerCoins(0)", SaveController::PlayerCoins(0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // With no key stored the list is {0}, so skin 0 is owned from the start.
    EXPECT_EQ(SaveController::GetUnlockedSkins(), std::vector<int>{0});
    // Reading creates nothing.
    for (auto name : SaveController::SaveKeyNames) EXPECT_FALSE(Preferences::HasKey("Quenderholt_" + std::string(name)));
}

// Players' saves hold these names: a key renamed in code must keep its stored text.
TEST(SaveKeys, EveryKeyKeepsItsStoredName) {
    using Key = SaveController::SaveKey;
    // The rows follow the order of SaveKeyNames, because the loop below also compares by index.
    const std::pair<Key, std::string_view> stored[] = {
        {Key::SoundEnabled, "SoundEnabled"},       {Key::HapticsEnabled, "HapticsEnabled"},
        {Key::CurrentSavedLevel, "CurrentSavedLevel"}, {Key::UnlockedLevel, "UnlockedLevel"},
        {Key::DisplayLevelNumber, "DisplayLevelNumber"}, {Key::PlayerCoins, "PlayerCoins"},
        {Key::SelectedSkin, "SelectedSkin"},       {Key::UnlockedSkins, "UnlockedSkins"},
    };
    // This assertion keeps the index within SaveKeyNames and makes a newly added key fail until it
    // has a row here.
    ASSERT_EQ(std::size(stored), SaveController::SaveKeyNames.size());
    for (size_t i = 0; i < std::size(stored); ++i) {
        EXPECT_EQ(SaveController::KeyName(stored[i].first), stored[i].second);
        EXPECT_EQ(SaveController::SaveKeyNames[i], stored[i].second);
    }
}

TEST_F(SaveControllerTest, EachSetterWritesItsPrefixedKeyAndFlushes) {
    LoadSettings("");
    struct Case {
        const char* key;
        std::function<void()> set;
        std::function<int()> get;
        int expected;
    };
    // Each expected value differs from the key's default, so a getter that ignored the stored
    // value would fail. The calls sit in lambdas so that the save count can be read before the
    // setter runs.
    const std::vector<Case> cases = {
        {"SoundEnabled", [] { SaveController::SetSoundEnabled(false); }, [] { return int(SaveController::SoundEnabled()); }, 0},
        {"HapticsEnabled", [] { SaveController::SetHapticsEnabled(false); }, [] { return int(SaveController::HapticsEnabled()); }, 0},
        {"CurrentSavedLevel", [] { SaveController::SetCurrentSavedLevel(7); }, [] { return SaveController::CurrentSavedLevel(); }, 7},
        {"UnlockedLevel", [] { SaveController::SetUnlockedLevel(9); }, [] { return SaveController::UnlockedLevel(); }, 9},
        {"DisplayLevelNumber", [] { SaveController::SetDisplayLevelNumber(12); }, [] { return SaveController::DisplayLevelNumber(); }, 12},
        {"PlayerCoins", [] { SaveController::SetPlayerCoins(1250); }, [] { return SaveController::PlayerCoins(500); }, 1250},
        {"SelectedSkin", [] { SaveController::SetSelectedSkin(4); }, [] { return SaveController::SelectedSkin(); }, 4},
    };
    for (const Case& c : cases) {
        int savesBefore = disk_->saveCount;
        c.set();
        EXPECT_EQ(c.get(), c.expected) << c.key;
        // No scene copy exists, so nothing is batched and one setter call means exactly one save.
        EXPECT_EQ(disk_->saveCount, savesBefore + 1) << c.key;
        auto* stored = OnDisk(std::string("Quenderholt_") + c.key);
        ASSERT_NE(stored, nullptr) << c.key;
        // std::get throws if the variant holds another type, so this also checks that switches and
        // numbers are stored as integers and not as text.
        EXPECT_EQ(std::get<int>(*stored), c.expected) << c.key;
    }
    // The skin list is stored as comma-separated text, so it is checked apart from the integer
    // table.
    SaveController::SetUnlockedSkins({0, 3, 7});
    ASSERT_NE(OnDisk("Quenderholt_UnlockedSkins"), nullptr);
    EXPECT_EQ(std::get<std::string>(*OnDisk("Quenderholt_UnlockedSkins")), "0,3,7");
    EXPECT_FALSE(GameTestHooks::SaveIsDirty());
}

TEST_F(SaveControllerTest, SwitchesAreOnOnlyForAStoredOne) {
    struct Case {
        int stored;
        bool on;
    };
    for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        // No settings are loaded in this test, so the store reads keys without a prefix and the
        // values are planted under the bare names. A switch is on when the stored number equals 1;
        // 2 and -1 count as off, unlike an ordinary test for non-zero.
        Preferences::SetInt("SoundEnabled", c.stored);
        Preferences::SetInt("HapticsEnabled", c.stored);
        EXPECT_EQ(SaveController::SoundEnabled(), c.on) << c.stored;
        EXPECT_EQ(SaveController::HapticsEnabled(), c.on) << c.stored;
    }
}

TEST(UnlockedSkinsText, ParsesValidDistinctIntegersInOrder) {
    struct Case {
        const char* text;
        std::vector<int> skins;
    };
    // An entry counts when, with the whitespace around it trimmed, the whole of it is an integer
    // that fits an int. In the first row x and the empty entry are dropped, the second 2 is a
    // repeat, " 5" is trimmed and -1 is kept, since negative numbers are valid here. "1.5", "2e3"
    // and "5 5" are dropped whole instead of being read up to the first odd character.
    const Case cases[] = {
        {"0,2,x,2, 5,,-1", {0, 2, 5, -1}},
        {"", {}},
        {"0", {0}},
        {",,,", {}},
        {" 3 ,\t4\n, +6", {3, 4, 6}},
        {"7,7,7", {7}},
        {"1.5,2e3,0x10,4", {4}},
        {"+-1,--2,3-", {}},
        {"99999999999,2147483647,-2147483648", {2147483647, -2147483648}},
        {"5 5,6", {6}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseUnlockedSkins(c.text), c.skins) << '"' << c.text << '"';
}

TEST_F(SaveControllerTest, UnlockedSkinsRoundTripAndEmptyText) {
    LoadSettings("");
    SaveController::SetUnlockedSkins({0, 3, 7});
    EXPECT_EQ(Preferences::GetString("Quenderholt_UnlockedSkins"), "0,3,7");
    EXPECT_EQ(SaveController::GetUnlockedSkins(), (std::vector<int>{0, 3, 7}));
    SaveController::SetUnlockedSkins({});
    // The "?" fallback tells an empty stored text from a missing key. The difference matters: a
    // missing key reads as {0}, while a stored empty text reads as no skins at all.
    EXPECT_EQ(Preferences::GetString("Quenderholt_UnlockedSkins", "?"), "");
    EXPECT_TRUE(SaveController::GetUnlockedSkins().empty());
}

TEST_F(SaveControllerTest, PrefixComesFromTheFirstSettingsAssetOnce) {
    LoadSettings(R"("webGLPrefix": "First_")", "Game Settings", "data/a.json");
    LoadSettings(R"("webGLPrefix": "Second_")", "Other", "data/b.json");
    // The first access fixes the prefix. Both assets are loaded by then, and the one loaded first
    // wins.
    SaveController::SetPlayerCoins(10);
    EXPECT_EQ(Preferences::GetInt("First_PlayerCoins", -1), 10);
    EXPECT_EQ(SaveController::Prefix(), "First_");
    EXPECT_FALSE(Log().Contains("[SaveController]"));
}

TEST_F(SaveControllerTest, EmptyPrefixGivesBareKeys) {
    // An empty prefix is a valid choice, so it gives bare keys without the warning that missing
    // settings cause.
    LoadSettings(R"("webGLPrefix": "")");
    SaveController::SetCurrentSavedLevel(3);
    EXPECT_EQ(Preferences::GetInt("CurrentSavedLevel", -1), 3);
    EXPECT_FALSE(Log().Contains("[SaveController]"));
}

TEST_F(SaveControllerTest, WithoutSettingsKeysAreBareForTheWholeRun) {
    // This first access finds no settings asset, settles on bare keys and warns once.
    SaveController::SetSelectedSkin(2);
    EXPECT_EQ(Preferences::GetInt("SelectedSkin", -1), 2);
    EXPECT_EQ(Log().Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(Log().Contains("[SaveController]"));
    // No second attempt: an asset loaded later changes nothing.
    LoadSettings(R"("webGLPrefix": "Late_")");
    // Switching to Late_ in mid-run would split one player's progress over two sets of keys, so
    // the bare keys stay in use.
    SaveController::SetSelectedSkin(3);
    EXPECT_EQ(Preferences::GetInt("SelectedSkin", -1), 3);
    EXPECT_FALSE(Preferences::HasKey("Late_SelectedSkin"));
    EXPECT_EQ(Log().Count(engine::LogLevel::Warning), 1);
}

TEST_F(SaveControllerTest, CleanStartWipesOnlyTheGamesKeysAndFlushes) {
    // The same names under another prefix, and one more key under the game's own prefix, show that
    // the wipe goes by the exact list of keys and not by prefix or by clearing the whole store.
    for (auto name : SaveController::SaveKeyNames) {
        Preferences::SetInt("Quenderholt_" + std::string(name), 42);
        Preferences::SetInt("Other_" + std::string(name), 42);
    }
    Preferences::SetInt("Quenderholt_Unrelated", 42);
    // The values must be on disk before the wipe, or their absence afterwards would prove nothing.
    // The save count is read after this save so that the wipe's own flush shows up as +1.
    Preferences::Save();
    int saves = disk_->saveCount;

    LoadSettings(R"("cleanSaveStart": true)");
    // The first read must already see the wiped store: 500 is the caller's default, not the 42
    // planted above.
    EXPECT_EQ(SaveController::PlayerCoins(500), 500);
    EXPECT_TRUE(Log().Contains("[SaveController] Clean Save Start is enabled! Wiping saved progression..."));
    EXPECT_EQ(disk_->saveCount, saves + 1);
    for (auto name : SaveController::SaveKeyNames) {
        EXPECT_EQ(OnDisk("Quenderholt_" + std::string(name)), nullptr) << name;
        EXPECT_NE(OnDisk("Other_" + std::string(name)), nullptr) << name;
    }
    EXPECT_NE(OnDisk("Quenderholt_Unrelated"), nullptr);
    EXPECT_EQ(SaveController::DisplayLevelNumber(), 1);
    EXPECT_EQ(SaveController::GetUnlockedSkins(), std::vector<int>{0});

    // Once per run: values written after the start stay.
    SaveController::SetPlayerCoins(77);
    EXPECT_EQ(SaveController::PlayerCoins(500), 77);
    EXPECT_EQ(Log().CountContaining("Clean Save Start"), 1);
}

TEST_F(SaveControllerTest, DeleteSaveFileRemovesTheEightKeys) {
    LoadSettings("");
    SaveController::SetPlayerCoins(5);
    SaveController::SetUnlockedSkins({0, 1});
    // This key is set with no save of its own, so finding it on disk below shows that
    // DeleteSaveFile flushed the store as well as removing the keys.
    Preferences::SetInt("Quenderholt_Unrelated", 1);
    SaveController::DeleteSaveFile();
    EXPECT_EQ(OnDisk("Quenderholt_PlayerCoins"), nullptr);
    EXPECT_EQ(OnDisk("Quenderholt_UnlockedSkins"), nullptr);
    EXPECT_NE(OnDisk("Quenderholt_Unrelated"), nullptr);
}

// --- flushing -------------------------------------------------------------------------------------

TEST_F(SaveControllerTest, ACopyWithoutSettingsFlushesEveryChangeEvenIfTheAssetHasADelay) {
    LoadSettings(R"("autoSaveDelay": 2)");
    // The delay is taken from the copy's own settings, not from the loaded asset. With a null
    // reference there is no delay, so each change is written at once, though the key prefix still
    // comes from the asset.
    AddSceneCopy(nullptr);
    SaveController::SetPlayerCoins(3);
    EXPECT_FALSE(GameTestHooks::SaveIsDirty());
    ASSERT_NE(OnDisk("Quenderholt_PlayerCoins"), nullptr);
}

TEST_F(SaveControllerTest, ACopyWithAZeroDelayFlushesEveryChange) {
    // A delay of 0 means no batching, the same as having no settings.
    AddSceneCopy(LoadSettings(R"("autoSaveDelay": 0)"));
    SaveController::SetPlayerCoins(3);
    EXPECT_FALSE(GameTestHooks::SaveIsDirty());
    ASSERT_NE(OnDisk("Quenderholt_PlayerCoins"), nullptr);
}

TEST_F(SaveControllerTest, BatchingFlushesAWindowOfChangesTogether) {
    AddSceneCopy(LoadSettings(R"("autoSaveDelay": 2)"));
    // A frame passes before the save count is read, so a save made while the copy starts up would
    // not be taken for a flush of the changes below.
    Frames(1);
    int saves = disk_->saveCount;

    // Changes at 0, 0.5 and 1.9 s of real time.
    SaveController::SetPlayerCoins(1);
    EXPECT_EQ(Preferences::GetInt("Quenderholt_PlayerCoins"), 1);  // readable at once
    EXPECT_TRUE(GameTestHooks::SaveIsDirty());
    RunFor(0.5);
    SaveController::SetPlayerCoins(2);
    RunFor(1.4);
    // This change comes 0.1 s before the window ends and must not extend it.
    SaveController::SetSelectedSkin(5);
    EXPECT_EQ(disk_->saveCount, saves);
    EXPECT_EQ(OnDisk("Quenderholt_PlayerCoins"), nullptr);

    // The window runs from the first change, so the flush falls at 2 s, between the checks at 1.95
    // s and 2.05 s. A timer restarted by each change would wait until 3.9 s, and steady changes
    // could put the save off for as long as they kept coming.
    RunFor(0.05);  // 1.95 s
    EXPECT_EQ(disk_->saveCount, saves);
    RunFor(0.1);  // 2.05 s
    EXPECT_EQ(disk_->saveCount, saves + 1);
    EXPECT_FALSE(GameTestHooks::SaveIsDirty());
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_PlayerCoins")), 2);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_SelectedSkin")), 5);

    // A change at 2.1 s opens a new window of 2 s.
    RunFor(0.05);
    SaveController::SetPlayerCoins(3);
    // The new window opened at 2.1 s and ends at 4.1 s: nothing is written at 4.0 s, and the
    // second save is there at 4.15 s.
    RunFor(1.9);
    EXPECT_EQ(disk_->saveCount, saves + 1);
    RunFor(0.15);
    EXPECT_EQ(disk_->saveCount, saves + 2);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_PlayerCoins")), 3);
}

TEST_F(SaveControllerTest, BatchingRunsOnRealTimeWhileTheGameIsFrozen) {
    AddSceneCopy(LoadSettings(R"("autoSaveDelay": 1)"));
    // A time scale of 0 is what the network monitor's freeze sets. A batch timed by scaled time
    // would stay unsaved for as long as the freeze lasted.
    engine::Time::setTimeScale(0.0f);
    SaveController::SetPlayerCoins(9);
    RunFor(1.1);
    engine::Time::setTimeScale(1.0f);
    EXPECT_FALSE(GameTestHooks::SaveIsDirty());
    ASSERT_NE(OnDisk("Quenderholt_PlayerCoins"), nullptr);
}

TEST_F(SaveControllerTest, PendingChangesAreFlushedWhenTheAppPausesQuitsOrLosesTheCopy) {
    struct Case {
        const char* when;
        std::function<void(testing_support::EngineFixture&, SaveController*)> act;
    };
    const std::vector<Case> cases = {
        {"paused", [](auto&, SaveController*) { engine::Engine::Current()->SendApplicationPause(true); }},
        {"quit", [](auto&, SaveController*) { engine::Engine::Current()->SendApplicationQuit(); }},
        {"copy destroyed", [](auto&, SaveController* copy) { engine::DestroyImmediate(copy->gameObject()); }},
    };
    // With a delay of 30 s the window cannot run out during the single frame of each case, so a
    // flush can come only from the event under test.
    GameSetting* settings = LoadSettings(R"("autoSaveDelay": 30)");
    int coins = 100;
    for (const Case& c : cases) {
        // The store keeps state beyond the life of a copy, so it is reset to let each case begin
        // with a fresh one.
        GameTestHooks::ResetSaveController();
        SaveController* copy = AddSceneCopy(settings, c.when);
        // A Ref turns null once its object is destroyed. The third case destroys the object
        // itself, and the clean-up at the end of the loop relies on this to avoid destroying it
        // twice.
        engine::Ref<engine::GameObject> object = copy->gameObject();
        Frames(1);
        // The amount rises to 101, 102 and 103, so a value left on disk by an earlier case cannot
        // pass for this one's.
        SaveController::SetPlayerCoins(++coins);
        ASSERT_TRUE(GameTestHooks::SaveIsDirty()) << c.when;
        c.act(*this, copy);
        EXPECT_FALSE(GameTestHooks::SaveIsDirty()) << c.when;
        ASSERT_NE(OnDisk("Quenderholt_PlayerCoins"), nullptr) << c.when;
        EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_PlayerCoins")), coins) << c.when;
        if (object) engine::DestroyImmediate(object.Get());
    }
    // Resuming from the background does not flush what is not pending.
    GameTestHooks::ResetSaveController();
    AddSceneCopy(settings, "resume");
    int saves = disk_->saveCount;
    // Neither call may save: resuming is no reason to flush, and the pause after it finds nothing
    // pending.
    engine::Engine::Current()->SendApplicationPause(false);
    engine::Engine::Current()->SendApplicationPause(true);
    EXPECT_EQ(disk_->saveCount, saves);
}

TEST_F(SaveControllerTest, ASecondCopyDestroysItselfAndTheFirstPersists) {
    GameSetting* settings = LoadSettings(R"("autoSaveDelay": 1)");
    SaveController* first = AddSceneCopy(settings, "First");
    SaveController* second = AddSceneCopy(nullptr, "Second");
    // The handle is taken while the second copy still exists; after the next frame the raw pointer
    // second must not be used.
    engine::Ref<engine::GameObject> secondObject = second->gameObject();
    EXPECT_EQ(SaveController::Instance(), first);
    // The first copy is moved to the persistent scene, so it outlives scene changes and goes on
    // batching.
    EXPECT_EQ(first->gameObject()->GetScene(), &Engine().PersistentScene());
    // The duplicate's destruction takes effect by the end of a frame, so the handle is checked
    // after this and not straight away.
    Frames(1);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(SaveController::Instance(), first);
}

TEST_F(SaveControllerTest, TheCopysSettingsDecideThePrefixWhenItComesFirst) {
    LoadSettings(R"("webGLPrefix": "Loaded_")", "Game Settings", "data/a.json");
    GameSetting* own = LoadSettings(R"("webGLPrefix": "Own_")", "Own", "data/b.json");
    // The copy wakes before the first access to the store, so its own settings take precedence
    // over the asset that was loaded first.
    AddSceneCopy(own);
    SaveController::SetPlayerCoins(1);
    EXPECT_EQ(Preferences::GetInt("Own_PlayerCoins", -1), 1);
}

// --- one event, one save ------------------------------------------------------------------------------

TEST_F(SaveControllerTest, OneEventsChangesReachTheDiskInOneSave) {
    LoadSettings("");
    const int before = disk_->saveCount;
    {
        // Without the batch the three setters would save three times, as no scene copy is there to
        // delay them. The batch holds the save back until the outermost scope closes.
        SaveController::Batch purchase;
        SaveController::SetPlayerCoins(754);
        {
            SaveController::Batch inner;
            SaveController::SetUnlockedSkins({0, 3});
        }
        EXPECT_EQ(disk_->saveCount, before);  // an inner batch waits for the outer one
        SaveController::SetSelectedSkin(3);
        // Inside the batch the value is in memory but not on disk, so a crash at this point would
        // lose the whole purchase and not half of it.
        EXPECT_EQ(OnDisk("Quenderholt_PlayerCoins"), nullptr);
        EXPECT_EQ(SaveController::PlayerCoins(1000), 754);  // readable at once all the same
    }
    EXPECT_EQ(disk_->saveCount, before + 1);
    ASSERT_NE(OnDisk("Quenderholt_SelectedSkin"), nullptr);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_PlayerCoins")), 754);
    EXPECT_EQ(std::get<std::string>(*OnDisk("Quenderholt_UnlockedSkins")), "0,3");
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_SelectedSkin")), 3);
    // A batch that changed nothing saves nothing.
    { SaveController::Batch idle; }
    EXPECT_EQ(disk_->saveCount, before + 1);
}

// A purchase killed at any instant: the file holds the coins before it with the skins before it, or the
// coins after it with the skin it bought, never the coins paid without the skin.
TEST(SaveControllerKills, AKillAtAnyInstantOfAPurchaseLeavesTheStateBeforeOrAfterIt) {
    TempFolder folder;
    const auto file = folder.Path() / "preferences.db";
    constexpr int kStartCoins = 1000000;
    constexpr int kPrice = 250;
    // The fixed seed gives the same sequence of delays in each run of the test.
    std::mt19937 random(23);
    int purchases = 0;
    // The file is kept between cycles, so purchases add up and later children start from a store
    // that has already been through kills.
    for (int cycle = 0; cycle < 16; ++cycle) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens its own database connection after the fork, since an SQLite
            // connection must not be carried across one. For the same reason the parent drops its
            // backend at the end of each cycle, before the next fork.
            engine::Preferences::SetBackend(engine::SqlitePreferences::Open(file));
            GameTestHooks::ResetSaveController();
            // The loop has no exit: the child buys until it is killed, so it does not return into
            // the test framework.
            for (;;) {
                std::vector<int> skins = SaveController::GetUnlockedSkins();
                const int coins = SaveController::PlayerCoins(kStartCoins);
                // The list starts as {0}, so its size is also the number of the next skin. The
                // first pass buys skin 1 and leaves 999750 coins and the skins {0,1}.
                const int bought = static_cast<int>(skins.size());
                skins.push_back(bought);
                // As the station saves a purchase: coins, equipped skin, unlocked skins.
                SaveController::Batch purchase;
                SaveController::SetPlayerCoins(coins - kPrice);
                SaveController::SetSelectedSkin(bought);
                SaveController::SetUnlockedSkins(skins);
            }
        }
        // The wait lies between 3 ms and just under 43 ms, so kills can land while the store is
        // opening as well as in the midst of later purchases.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + random() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that it no longer writes or holds file locks
        // when the parent opens the database.
        waitpid(child, &status, 0);

        engine::LogCapture log;
        engine::Preferences::SetBackend(engine::SqlitePreferences::Open(file));
        GameTestHooks::ResetSaveController();
        const std::vector<int> skins = SaveController::GetUnlockedSkins();
        // Skin 0 came free, so the purchases number one less than the skins owned.
        const int bought = static_cast<int>(skins.size()) - 1;
        // Coins and skins must agree whatever the number of purchases: three bought skins, for
        // instance, mean exactly 999250 coins.
        EXPECT_EQ(SaveController::PlayerCoins(kStartCoins), kStartCoins - kPrice * bought) << "cycle " << cycle;
        // Before the first purchase no selected skin has been stored, so there is nothing to
        // compare.
        if (bought > 0) EXPECT_EQ(SaveController::SelectedSkin(), bought) << "cycle " << cycle;
        purchases = bought;
        engine::Preferences::SetBackend(nullptr);
    }
    // Without this the test would also pass if each child were killed before its first save. The
    // last cycle's number is enough, because the file collects the purchases of all cycles.
    EXPECT_GT(purchases, 0);
    GameTestHooks::ResetSaveController();
}

// --- a store that cannot be written -------------------------------------------------------------------

TEST_F(SaveControllerTest, AStoreThatCannotBeWrittenTellsThePlayerOnceAndKeepsTheProgress) {
    LoadSettings("");
    GameMessage* message = MakeOverlay();
    engine::GameObject* panel = message->messagePanel.Get();

    // From here on saves fail, while the values in memory still change.
    disk_->failSaves = true;
    SaveController::SetPlayerCoins(318);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(message->messageText01->text, SaveController::kCannotSaveTitle);
    EXPECT_TRUE(GameTestHooks::PlayerToldProgressCannotBeSaved());
    // The overlay blocks touches: it goes by itself after a moment.
    Frames(static_cast<int>((SaveController::kCannotSaveMessageSeconds + 0.5f) * 60));
    EXPECT_FALSE(panel->ActiveSelf());
    // Told once a run.
    SaveController::SetCurrentSavedLevel(3);
    EXPECT_FALSE(panel->ActiveSelf());
    // Failed attempts do not count as saves, so the counter is still 0 after two of them.
    EXPECT_EQ(disk_->saveCount, 0);
    EXPECT_EQ(SaveController::PlayerCoins(1000), 318);  // the run plays on its progress

    // The disk takes writes again: the next save carries everything kept.
    disk_->failSaves = false;
    // The sound switch has nothing to do with the kept values. Changing it shows that the next
    // successful save writes all that is pending, not just the key that was set last.
    SaveController::SetSoundEnabled(false);
    ASSERT_NE(OnDisk("Quenderholt_PlayerCoins"), nullptr);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_PlayerCoins")), 318);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_CurrentSavedLevel")), 3);
}

// --- damaged or odd stored values ---------------------------------------------------------------------

TEST_F(SaveControllerTest, NumbersStoredAsTextReadAsThoseNumbers) {
    LoadSettings("");
    // These values are planted as text where the store normally keeps integers. They must be read
    // as numbers and not be dropped in favour of the default, and "2.5" reads as 2.
    Preferences::SetString("Quenderholt_CurrentSavedLevel", "2");
    Preferences::SetString("Quenderholt_PlayerCoins", "5");
    Preferences::SetString("Quenderholt_DisplayLevelNumber", "2.5");
    EXPECT_EQ(SaveController::CurrentSavedLevel(), 2);
    EXPECT_EQ(SaveController::PlayerCoins(1000), 5);  // never the default's coins, unearned
    EXPECT_EQ(SaveController::DisplayLevelNumber(), 2);
}

TEST_F(SaveControllerTest, AValueThatIsNoNumberIsReportedOnceAndKeptUntilThePlayerChangesIt) {
    LoadSettings("");
    Preferences::SetString("Quenderholt_CurrentSavedLevel", "level two");
    // The damaged text is put on disk first, so the later checks can tell whether it was left
    // alone or overwritten.
    ASSERT_TRUE(Preferences::Save());
    EXPECT_EQ(SaveController::CurrentSavedLevel(), 0);
    EXPECT_EQ(SaveController::CurrentSavedLevel(), 0);
    // Two reads give a single warning, so a getter called often does not flood the log.
    EXPECT_EQ(log_->Count(engine::LogLevel::Warning), 1);
    // The level flow stores the level it starts (the default): the damaged text stays for a hand mend.
    SaveController::SetCurrentSavedLevel(0);
    EXPECT_EQ(std::get<std::string>(*OnDisk("Quenderholt_CurrentSavedLevel")), "level two");
    // The player moves on: that is stored.
    SaveController::SetCurrentSavedLevel(1);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_CurrentSavedLevel")), 1);
    // The damaged text is gone by now, so 0 is stored like an ordinary value even though it equals
    // the default.
    SaveController::SetCurrentSavedLevel(0);
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_CurrentSavedLevel")), 0);
}

TEST_F(SaveControllerTest, ANegativeBalanceReadsAsNoneAndAPayoutAddsToThat) {
    LoadSettings("");
    // The lowest int is the extreme case. It must read as 0, and not as the caller's 1000, which
    // would hand out coins for a damaged value.
    Preferences::SetInt("Quenderholt_PlayerCoins", INT_MIN);
    EXPECT_EQ(SaveController::PlayerCoins(1000), 0);
    EXPECT_EQ(SaveController::PlayerCoins(1000), 0);
    EXPECT_EQ(log_->Count(engine::LogLevel::Warning), 1);
    // The payout starts from the corrected 0 and stores 18. Added to the raw stored number it
    // would leave the player at -2147483630.
    SaveController::SetPlayerCoins(UICoins::AddClamped(SaveController::PlayerCoins(1000), 18));
    EXPECT_EQ(std::get<int>(*OnDisk("Quenderholt_PlayerCoins")), 18);
}

TEST_F(SaveControllerTest, SkippedUnlockedSkinEntriesAreReportedOnce) {
    LoadSettings("");
    // Two entries are skipped here, the repeated 3 and the x, which is the number the warning
    // gives. The second read returns the same list without warning again.
    Preferences::SetString("Quenderholt_UnlockedSkins", "0,3,3,x");
    EXPECT_EQ(SaveController::GetUnlockedSkins(), (std::vector<int>{0, 3}));
    EXPECT_EQ(SaveController::GetUnlockedSkins(), (std::vector<int>{0, 3}));
    EXPECT_EQ(log_->Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log_->Contains("2 entries"));
}

TEST(UnlockedSkinsText, AMillionEntriesParseInOnePass) {
    // Quadratic de-duplication took minutes on this; one pass takes a moment.
    std::string text;
    constexpr int kDistinct = 1000000;
    // The longest entry, "999999,", takes 7 characters, so 8 for each of the million numbers is
    // enough to build the text without reallocating.
    text.reserve(kDistinct * 8);
    for (int i = 0; i < kDistinct; ++i) text += std::to_string(i) + ",";
    // The tail adds two repeats of numbers seen at the very start and one entry that is no number,
    // which makes the 3 skipped entries expected below.
    text += "0,5,x";
    size_t skipped = 0;
    const std::vector<int> skins = ParseUnlockedSkins(text, &skipped);
    ASSERT_EQ(skins.size(), static_cast<size_t>(kDistinct));
    EXPECT_EQ(skipped, 3u);
    // The first and last elements show that the original order survives the removal of repeats.
    EXPECT_EQ(skins.front(), 0);
    EXPECT_EQ(skins.back(), kDistinct - 1);
}

// --- across runs ----------------------------------------------------------------------------------

TEST(SaveControllerRuns, AValueSavedInOneRunIsReadInTheNext) {
    TempFolder folder;
    const auto file = folder.Path() / "preferences.db";
    engine::LogCapture log;
    // Each call plays one full run of the game: it clears what the process still holds, opens the
    // same file, runs the body inside a live engine and quits. The file is thus the one thing that
    // passes from one run to the next.
    auto run = [&](const std::function<void()>& body) {
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
        Preferences::SetBackend(engine::SqlitePreferences::Open(file));
        {
            engine::EngineOptions options;
            options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
            options.fixedFrameTime = 1.0 / 60.0;
            engine::Engine engine(std::move(options));
            // The delay of 5 s is far longer than the two frames run below, so the quit
            // notification is what writes the changes.
            ASSERT_EQ(engine::AssetDatabase::LoadJson(R"({ "type": "GameSetting", "name": "Game Settings",
                                                           "autoSaveDelay": 5 })",
                                                      "data/GameSettings.json"),
                      0);
            auto* go = engine::GameObject::Create("SaveController");
            // The object is active from the start here, so the settings arrive after the component
            // was added. The copy still batches by them, as the dirty check in the first run
            // shows.
            go->AddComponent<SaveController>()->gameSettings = engine::AssetDatabase::FindFirst<GameSetting>();
            body();
            engine.RunFrames(2);
            // The quit is sent while the engine and the copy still exist, because the flush is the
            // copy's response to it.
            engine.SendApplicationQuit();
        }
        // Closing without a save, as a kill after the quit notification would.
        Preferences::ReleaseBackend();
        GameTestHooks::ResetSaveController();
        engine::AssetDatabase::Clear();
    };
    run([] {
        // The caller's default comes back, which shows that the file starts empty.
        EXPECT_EQ(SaveController::PlayerCoins(1000), 1000);
        SaveController::SetPlayerCoins(1340);
        SaveController::SetUnlockedSkins({0, 4});
        SaveController::SetCurrentSavedLevel(6);
        // Still dirty, so the values read in the second run cannot have been written by the
        // setters themselves.
        EXPECT_TRUE(GameTestHooks::SaveIsDirty());
    });
    run([] {
        // The default of 1000 differs from the saved 1340, so a value lost between the runs would
        // show at once.
        EXPECT_EQ(SaveController::PlayerCoins(1000), 1340);
        EXPECT_EQ(SaveController::GetUnlockedSkins(), (std::vector<int>{0, 4}));
        EXPECT_EQ(SaveController::CurrentSavedLevel(), 6);
    });
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
