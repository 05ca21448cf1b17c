#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Replay.h"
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
    EXPECT_FALSE(ReplayModule::ParseText("0.1 press 1\n", events, error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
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
    Input::Reset();
}

}  // namespace
