// Runs the real game executable headless, as a player's machine would, and checks what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ColorPresetDatabase.h"
#include "GameRun.h"
#include "LevelDatabase.h"
#include "LevelElement.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/render/Material.h"
#include "support/LocalHttpServer.h"
#include "engine/render/Texture.h"

namespace fs = std::filesystem;

namespace {

using testing_support::RunGame;
using testing_support::RunResult;

// The colours the shipped palettes give the game camera's terrain material on the levels that are not
// Gold Rail levels, as the first level the game opens is.
std::vector<engine::Color> TerrainColoursOfThePalettes() {
    // The asset database is static and shared by the whole process, so it is emptied before
    // loading to keep assets from elsewhere out of the result.
    engine::AssetDatabase::Clear();
    engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    std::vector<engine::Color> colours;
    auto* levels = engine::AssetDatabase::Load<Velmor::Quenderholt::LevelDatabase>("LevelDatabase");
    auto* terrain = engine::AssetDatabase::Load<engine::Material>("Mat_Grass");
    // A missing asset gives an empty list, not a failure here; the caller asserts that the list is
    // not empty.
    if (!levels || !levels->colorPresetDatabase || !terrain) return colours;
    for (const auto& preset : levels->colorPresetDatabase->presets) {
        if (preset.isGoldRailPreset) continue;
        // A preset's colours pair with the database's available colours by index, and the shorter
        // list sets the bound: with 5 available and 3 in the preset, only 0 to 2 are read.
        for (size_t i = 0; i < levels->availableColors.size() && i < preset.colors.size(); ++i) {
            if (levels->availableColors[i] && levels->availableColors[i]->material == terrain) {
                colours.push_back(preset.colors[i]);
            }
        }
    }
    // The colours were copied out by value, so they outlast this; `levels` and `terrain` must not
    // be used after it.
    engine::AssetDatabase::Clear();
    return colours;
}

// Each test gets a temporary folder named after itself, so tests of different names never share a
// save.
class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = fs::temp_directory_path() /
                   ("quenderholt-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that never reached TearDown left behind; a folder that does not exist
        // is no error.
        fs::remove_all(dataDir_);
        fs::create_directories(dataDir_);
    }
    void TearDown() override { fs::remove_all(dataDir_); }
    fs::path dataDir_;
};

TEST_F(HeadlessRunTest, RunsTheRequestedFramesAndExitsCleanly) {
    // The arguments pass through a shell, hence the single quotes around the path.
    RunResult r = RunGame("--headless --frames 30 --seed 7 --data-dir '" + dataDir_.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(HeadlessRunTest, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::string arguments;
        std::string expected;
    };
    fs::path badReplay = dataDir_ / "bad.replay";
    std::ofstream(badReplay) << "0.5 press 10 10\n0.6 tap 10 10\n";
    const Case cases[] = {
        {"--frames many", "--frames takes a whole number"},
        {"--seed -3", "--seed takes a whole number"},
        {"--ping-url", "--ping-url needs a value"},
        {"--wat", "unknown option '--wat'"},
        {"--replay '" + badReplay.string() + "'", "line 2"},
        {"--replay '" + (dataDir_ / "missing.replay").string() + "'", "cannot be read"},
        {"--replay /dev/zero", "replay /dev/zero: is not a regular file"},
        // One frame: were the value taken, the run would end at once with 0 rather than play on.
        {"--frames 1 --replay /proc/self/mem", "replay /proc/self/mem: cannot be read whole"},
        {"--frames 1 --data-dir ''", "--data-dir needs a value, not an empty one"},
        {"--frames 1 --ping-url ''", "--ping-url needs a value, not an empty one"},
        {"--replay '" + dataDir_.string() + "'", "is not a regular file"},
        // A value quoted back never starts a line of its own.
        {"\"--wat$(printf '\\nerror: forged')\"", "unknown option '--wat\\nerror: forged'"},
    };
    for (const Case& c : cases) {
        RunResult r = RunGame(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

TEST_F(HeadlessRunTest, AReplayRunsHeadless) {
    fs::path replay = dataDir_ / "swipe.replay";
    // Each line is seconds, action, x and y, with y growing upwards. The release at 0.7 s falls
    // near frame 42 at 60 frames a second, inside the 60 requested.
    std::ofstream(replay) << "# a swipe up in the middle of the screen\n0.5 press 270 300\n0.6 move 270 450\n"
                             "0.7 release 270 600\n";
    RunResult r = RunGame("--headless --frames 60 --replay '" + replay.string() + "' --data-dir '" +
                          dataDir_.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(HeadlessRunTest, TheLoadingSceneHandsOverToTheGameScene) {
    testing_support::LocalHttpServer server;
    server.SetRoute("/generate_204", {204, "", "", false});
    const fs::path loading = dataDir_ / "loading.png", game = dataDir_ / "game.png";
    // Ends in the option name so that each run can append its own quoted picture path.
    const std::string common = " --headless --ping-url " + server.Url("/generate_204") + " --data-dir '" +
                               dataDir_.string() + "' --screenshot ";
    // The loading scene lasts at least 0.25 + 2.5 + 0.2 s: 60 frames in it is still loading, 200 is past it.
    RunResult early = RunGame("--frames 60" + common + "'" + loading.string() + "'");
    ASSERT_EQ(early.exitCode, 0) << early.output;
    // The 2.95 s of loading take 177 frames at 60 a second, which leaves 23 to spare. This run
    // reuses the first one's data folder.
    RunResult late = RunGame("--frames 200" + common + "'" + game.string() + "'");
    ASSERT_EQ(late.exitCode, 0) << late.output;
    EXPECT_EQ(late.output.find("connection lost"), std::string::npos) << late.output;

    engine::Texture first, second;
    std::string error;
    ASSERT_TRUE(first.LoadFromFile(loading, error)) << error;
    ASSERT_TRUE(second.LoadFromFile(game, error)) << error;
    // The top corner is the loading screen's backdrop at first, then the game camera's background, which
    // the follow camera paints in the terrain's colour: that of one of the palettes a level may be given.
    const engine::Color backdrop = first.GetPixel(4, first.height() - 4);
    const engine::Color background = second.GetPixel(4, second.height() - 4);
    EXPECT_NEAR(backdrop.r, 0.45f, 0.02f);
    EXPECT_NEAR(backdrop.g, 0.74f, 0.02f);
    EXPECT_NEAR(backdrop.b, 0.93f, 0.02f);
    const std::vector<engine::Color> terrain = TerrainColoursOfThePalettes();
    ASSERT_FALSE(terrain.empty());
    // 0.02 is about five steps of an 8-bit channel, enough to absorb rounding in the saved
    // picture.
    auto near = [](const engine::Color& a, const engine::Color& b) {
        return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
    };
    // Checked separately because a palette colour close to the backdrop would let the next check
    // pass on the loading screen.
    EXPECT_FALSE(near(background, backdrop)) << "still the loading screen";
    EXPECT_TRUE(std::any_of(terrain.begin(), terrain.end(), [&](const engine::Color& c) { return near(background, c); }))
        << background.r << ", " << background.g << ", " << background.b;
    // Shows that the game really asked the local server, so the missing "connection lost" message
    // means an answered check and not a skipped one.
    EXPECT_GT(server.RequestCount(), 0);
}

}  // namespace
