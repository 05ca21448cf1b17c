// Runs the real game executable headless, as a player's machine would, and checks what it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode;
    std::string output;
};

RunResult RunGame(const std::string& arguments) {
    std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null '") +
                          QH_GAME_BINARY + "' " + arguments + " 2>&1";
    RunResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = fs::temp_directory_path() /
                   ("quenderholt-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dataDir_);
        fs::create_directories(dataDir_);
    }
    void TearDown() override { fs::remove_all(dataDir_); }
    fs::path dataDir_;
};

TEST_F(HeadlessRunTest, RunsTheRequestedFramesAndExitsCleanly) {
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
        {"--level -3", "--level takes a whole number"},
        {"--wat", "unknown option '--wat'"},
        {"--replay '" + badReplay.string() + "'", "line 2"},
        {"--replay '" + (dataDir_ / "missing.replay").string() + "'", "cannot be read"},
    };
    for (const Case& c : cases) {
        RunResult r = RunGame(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

TEST_F(HeadlessRunTest, AReplayRunsHeadless) {
    fs::path replay = dataDir_ / "swipe.replay";
    std::ofstream(replay) << "# a swipe up in the middle of the screen\n0.5 press 270 300\n0.6 move 270 450\n"
                             "0.7 release 270 600\n";
    RunResult r = RunGame("--headless --frames 60 --replay '" + replay.string() + "' --data-dir '" +
                          dataDir_.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
