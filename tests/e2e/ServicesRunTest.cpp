// The game's services across runs of the real executable on one data folder: what one run saves is what
// the next run reads, saved progress outlives the runs, the internet check runs once, and a damaged store
// costs the player nothing but the store, a locked one nothing at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "GameRun.h"
#include "support/LocalHttpServer.h"
#include "engine/platform/Preferences.h"

namespace fs = std::filesystem;
using engine::PreferenceValue;
using testing_support::RunGame;
using testing_support::RunResult;

namespace {

// The save keys carry the shipped settings' prefix.
constexpr const char* kLevelKey = "Quenderholt_CurrentSavedLevel";
constexpr const char* kCoinsKey = "Quenderholt_PlayerCoins";
constexpr const char* kSkinsKey = "Quenderholt_UnlockedSkins";

int ShippedLevelCount() {
    std::ifstream in(fs::path(QH_ASSETS_DIR) / "data" / "LevelDatabase.json");
    return static_cast<int>(nlohmann::json::parse(in).at("allLevels").size());
}

class ServicesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = fs::temp_directory_path() / ("quenderholt-services-" + std::to_string(std::random_device{}()));
        fs::remove_all(dataDir_);
        fs::create_directories(dataDir_);
        server_.SetRoute("/generate_204", {204, "", "", false});
    }
    void TearDown() override { fs::remove_all(dataDir_); }

    fs::path StoreFile() const { return dataDir_ / "preferences.db"; }

    RunResult Run(int frames) {
        return RunGame("--headless --frames " + std::to_string(frames) + " --seed 7 --ping-url " +
                       server_.Url("/generate_204") + " --data-dir '" + dataDir_.string() + "'");
    }

    // Progress the level flow reads (a level past the last, so it plays the last one and stores that) and
    // coins it must keep.
    void StoreProgressPastTheLastLevel() {
        auto store = engine::SqlitePreferences::Open(StoreFile());
        store->Set(kLevelKey, 99);
        store->Set(kCoinsKey, 1340);
        ASSERT_TRUE(store->Save());
    }

    // The store as the game left it, read with the engine's own preference store.
    std::optional<PreferenceValue> Stored(const std::string& key) const {
        return engine::SqlitePreferences::Open(StoreFile())->Find(key);
    }

    fs::path dataDir_;
    testing_support::LocalHttpServer server_;
};

TEST_F(ServicesRunTest, TheLevelOneRunSavesIsTheLevelTheNextRunLoads) {
    const int lastLevel = ShippedLevelCount() - 1;
    {
        // A saved level past the shipped ones (left by a longer level list), and progress the runs must keep.
        auto store = engine::SqlitePreferences::Open(StoreFile());
        store->Set(kLevelKey, 99);
        store->Set(kCoinsKey, 1340);
        store->Set(kSkinsKey, std::string("0,4"));
        ASSERT_TRUE(store->Save());
    }
    // 200 frames: past the loading scene, into the game scene, whose level flow reads and saves the level.
    RunResult first = Run(200);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // The first run read 99, loaded the last level instead, and saved that.
    EXPECT_EQ(Stored(kLevelKey), PreferenceValue(lastLevel)) << first.output;

    RunResult second = Run(200);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // A run that did not read the saved level would have loaded level 0 and saved 0.
    EXPECT_EQ(Stored(kLevelKey), PreferenceValue(lastLevel)) << second.output;
    EXPECT_EQ(Stored(kCoinsKey), PreferenceValue(1340));
    EXPECT_EQ(Stored(kSkinsKey), PreferenceValue(std::string("0,4")));

    for (const RunResult* run : {&first, &second}) {
        // Each service found its settings asset, and the store opened cleanly.
        EXPECT_EQ(run->output.find("[GameSettingsManager] The Game Settings asset is not in this build"),
                  std::string::npos)
            << run->output;
        EXPECT_EQ(run->output.find("[AudioManager] Audio pool initialization aborted"), std::string::npos)
            << run->output;
        EXPECT_EQ(run->output.find("[Preferences]"), std::string::npos) << run->output;
        EXPECT_EQ(run->output.find("connection lost"), std::string::npos) << run->output;
    }
    // One monitor per run: its first probe comes 0.5 s in and the next not before 3.5 s, after the 3.3 s a
    // run of 200 frames lasts. A second settings manager would probe too.
    EXPECT_EQ(server_.RequestCount(), 2);
}

TEST_F(ServicesRunTest, ADamagedStoreIsMovedAsideAndTheGameStartsWithDefaults) {
    const std::string garbage = "not a preference store: half a file a full disk left behind";
    std::ofstream(StoreFile(), std::ios::binary) << garbage;

    RunResult run = Run(30);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(StoreFile().string()), std::string::npos) << run.output;
    fs::path aside = StoreFile();
    aside += ".corrupt-1";
    ASSERT_TRUE(fs::exists(aside)) << run.output;
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    // The game made a new, working store in its place.
    auto store = engine::SqlitePreferences::Open(StoreFile());
    store->Set(kCoinsKey, 5);
    EXPECT_TRUE(store->Save());
}

TEST_F(ServicesRunTest, AStoreLockedByAnotherProgramKeepsThePlayersProgress) {
    {
        auto store = engine::SqlitePreferences::Open(StoreFile());
        store->Set(kCoinsKey, 1340);
        ASSERT_TRUE(store->Save());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(StoreFile().string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    RunResult run = Run(30);
    sqlite3_close(other);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("kept in memory for this run"), std::string::npos) << run.output;
    fs::path aside = StoreFile();
    aside += ".corrupt-1";
    EXPECT_FALSE(fs::exists(aside)) << run.output;
    EXPECT_EQ(Stored(kCoinsKey), PreferenceValue(1340)) << run.output;
}

// A data folder the game may only read (a restored backup, a wrong owner): the run plays on the progress in
// it, tells the player once that it cannot be saved, and writes what it kept once the folder can be written.
TEST_F(ServicesRunTest, AReadOnlyDataFolderPlaysOnTheSavedProgressAndSavesOnceItCan) {
    const int lastLevel = ShippedLevelCount() - 1;
    StoreProgressPastTheLastLevel();
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(dataDir_, readOnly | exec);
    fs::permissions(StoreFile(), readOnly);
    // The superuser writes through any permission: the game then runs as nobody.
    const std::string launcher = getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    bool madeWritable = false;
    RunResult run = RunGame("--headless --frames 600 --seed 7 --ping-url " + server_.Url("/generate_204") +
                                " --data-dir '" + dataDir_.string() + "'",
                            launcher, [&](const std::string& output) {
                                if (madeWritable || output.find("Progress cannot be saved") == std::string::npos)
                                    return;
                                madeWritable = true;
                                fs::permissions(dataDir_, fs::perms::all);
                                fs::permissions(StoreFile(), fs::perms::all);
                            });
    fs::permissions(dataDir_, fs::perms::all);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("cannot be written"), std::string::npos) << run.output;
    EXPECT_TRUE(madeWritable) << run.output;
    EXPECT_NE(run.output.find("can be written again"), std::string::npos) << run.output;
    // A run on hidden progress would have started on the first level and stored 0.
    EXPECT_EQ(Stored(kLevelKey), PreferenceValue(lastLevel)) << run.output;
    EXPECT_EQ(Stored(kCoinsKey), PreferenceValue(1340));
}

// Another program holds the store while the game writes (a backup, a database tool): the write fails at
// once and is kept, and a later frame writes it once the other program lets go.
TEST_F(ServicesRunTest, AStoreHeldWhileTheGameWritesGetsTheWriteOnceItIsFree) {
    const int lastLevel = ShippedLevelCount() - 1;
    StoreProgressPastTheLastLevel();
    sqlite3* other = nullptr;
    bool released = false;
    RunResult run = RunGame("--headless --frames 400 --seed 7 --ping-url " + server_.Url("/generate_204") +
                                " --data-dir '" + dataDir_.string() + "'",
                            "", [&](const std::string& output) {
                                // The store is open once the boot scene runs: hold it from then on.
                                if (!other && !released && output.find("[AdsManager]") != std::string::npos) {
                                    ASSERT_EQ(sqlite3_open(StoreFile().string().c_str(), &other), SQLITE_OK);
                                    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                                              SQLITE_OK);
                                }
                                if (other && output.find("[Preferences] save failed") != std::string::npos) {
                                    sqlite3_close(other);
                                    other = nullptr;
                                    released = true;
                                }
                            });
    if (other) sqlite3_close(other);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(released) << run.output;
    EXPECT_NE(run.output.find("again, with every change kept"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no transaction is active"), std::string::npos) << run.output;
    EXPECT_EQ(Stored(kLevelKey), PreferenceValue(lastLevel)) << run.output;
    EXPECT_EQ(Stored(kCoinsKey), PreferenceValue(1340));
}

}  // namespace
