/*
 * Checks how timed pointer events go from replay text into the input state. ParseText and Parse
 * fill a list of events or an error string, a ReplayModule added to the engine plays such a list
 * as frames advance, and Input shows the result as button and position queries. The parsing tests
 * need no engine, so only the playback test uses the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Input.h"
#include "engine/core/Replay.h"
#include "support/TempFolder.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class ReplayTest : public testing_support::EngineFixture {};

TEST_F(ReplayTest, EventsReachInputInTheFrameTheirTimeHasPassed) {
    std::vector<ReplayEvent> events;
    std::string error;
    ASSERT_TRUE(ReplayModule::ParseText("# swipe up\n0.05 press 100 200\n0.1 move 100 260\n0.1 release 100 300\n",
                                        events, error))
        << error;
    Engine().AddModule(std::make_unique<ReplayModule>(events));
    // Each frame adds 1/60 s, so the press at 0.05 s is due on the third frame and the events at
    // 0.1 s on the sixth.
    Frames(2);  // t = 1/30 s
    EXPECT_FALSE(Input::GetMouseButton());
    Frames(1);  // t = 0.05 s
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::MousePosition(), Vector2(100, 200));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetMouseButton());
    Frames(2);  // t = 0.1 s: the move and the release land in one frame
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_EQ(Input::MousePosition(), Vector2(100, 300));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonUp());
}

TEST(ReplayParseTest, BadLinesNameTheLine) {
    std::vector<ReplayEvent> events;
    std::string error;
    EXPECT_FALSE(ReplayModule::ParseText("0.1 press 1 2\n0.2 tap 1 2\n", events, error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    // A press needs both coordinates; here y is absent.
    EXPECT_FALSE(ReplayModule::ParseText("0.1 press 1\n", events, error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

TEST(ReplayParseTest, OnlyPlainFilesOfSaneSizeAreRead) {
    testing_support::TempFolder folder;
    std::filesystem::path huge = folder.Path() / "huge.replay";
    std::ofstream(huge) << "0.1 press 1 2\n";
    // Growing the file to 16777217 bytes puts it one byte over the limit, though its first line is
    // valid. The temporary stream above has already closed, so its text is written before the
    // resize.
    std::filesystem::resize_file(huge, ReplayModule::kMaxFileBytes + 1);
    std::filesystem::path fine = folder.Path() / "fine.replay";
    std::ofstream(fine) << "0.1 press 1 2\n0.2 release 1 2\n";
    struct Case {
        std::filesystem::path file;
        const char* expected;  // empty: parses
    };
    const Case cases[] = {
        {"/dev/zero", "is not a regular file"},
        {folder.Path(), "is not a regular file"},
        {folder.Path() / "missing.replay", "cannot be read"},
        // A plain file of size 0 whose read fails: never an empty replay.
        {"/proc/self/mem", "cannot be read whole"},
        {huge, "more than the 16777216"},
        {fine, ""},
    };
    for (const Case& c : cases) {
        std::vector<ReplayEvent> events;
        std::string error;
        bool parsed = ReplayModule::Parse(c.file, events, error);
        EXPECT_EQ(parsed, *c.expected == '\0') << c.file;
        // Finding an empty string succeeds at position 0, so for the file that parses this check
        // holds whatever the error says.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.file << ": " << error;
        if (parsed) {
            EXPECT_EQ(events.size(), 2u);
        }
    }
}

TEST(ReplayParseTest, AnUnknownEventIsQuotedSafely) {
    std::vector<ReplayEvent> events;
    std::string error;
    // The event name carries a terminal escape byte and 1000 further characters; the message must
    // drop the raw byte and shorten the quote.
    EXPECT_FALSE(ReplayModule::ParseText("0.1 tap\x1b[31m" + std::string(1000, 'x') + " 1 2\n", events, error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
    EXPECT_LT(error.size(), 300u);
}

TEST(InputTest, PressAndReleaseInOneFrameBothShowAndASecondPressWaits) {
    Input::Reset();
    Input::InjectPress({1, 1});
    Input::InjectRelease({1, 1});
    Input::InjectPress({5, 5});
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_FALSE(Input::GetMouseButton());
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::MousePosition(), Vector2(5, 5));
    // The second press is still held here, and Input is static, so without this reset it would
    // carry over into later tests.
    Input::Reset();
}

}  // namespace
