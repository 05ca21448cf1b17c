// The locomotive's set-up, its run to the first stopper, the path choice, intersections and the curve contacts.
#include <cmath>

#include "TrainTestWorld.h"
#include "engine/core/Log.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::traintest {
namespace {

using engine::Vector3;
using Type = Rails::RailType;

// A straight main line to a stopper at z 5 with three paths: right and left quarter turns onto lines that
// end in stoppers, and a forward path onto a line with an intersection's exit stopper at z 8.
class TrainRun : public TrainWorld {
protected:
    // The main line's nine pieces M0 to M8 stand 0.5 apart from z 0.5 to 4.5, so the stopper at z
    // 5 continues the same spacing. The pointers stopper_ and exit_ are replaced on each call,
    // which the tests that rebuild the world inside a loop rely on.
    void SetUp() override {
        TrainWorld::SetUp();
        Line("M", 0, 0.5, 4.5);
        stopper_ = Piece("Stop", {0, 0, 5}, Type::Stopper);
        // The five points lie 18 degrees apart on a quarter circle of radius 1.5 around (1.5, 5).
        // The first is 1.5 - 1.5 cos 18 = 0.07 sideways and 5 + 1.5 sin 18 = 5.46 ahead. The left
        // path is the same arc with x negated.
        stopper_->pathRight = Path("Right", {{0.07f, 0, 5.46f}, {0.29f, 0, 5.88f}, {0.62f, 0, 6.21f}, {1.04f, 0, 6.43f}, {1.5f, 0, 6.5f}});
        stopper_->pathLeft = Path("Left", {{-0.07f, 0, 5.46f}, {-0.29f, 0, 5.88f}, {-0.62f, 0, 6.21f}, {-1.04f, 0, 6.43f}, {-1.5f, 0, 6.5f}});
        stopper_->pathForward = Path("Forward", {{0, 0, 5.5f}, {0, 0, 6}, {0, 0, 6.5f}});
        // The side lines start 0.5 beyond the end of each turn. A step of 0.5 is exact in a float,
        // so x really reaches 4 and the last piece lies 0.5 before the end stopper at 4.5.
        for (float x = 2; x <= 4; x += 0.5f) {
            Piece("R" + std::to_string(x), {x, 0, 6.5f});
            Piece("L" + std::to_string(x), {-x, 0, 6.5f});
        }
        Piece("EndRight", {4.5f, 0, 6.5f}, Type::Stopper);
        Piece("EndLeft", {-4.5f, 0, 6.5f}, Type::Stopper);
        Line("F", 0, 7.0, 7.5);
        exit_ = Piece("Exit", {0, 0, 8}, Type::Stopper);
        Line("G", 0, 8.5, 9.0);
        Piece("EndForward", {0, 0, 9.5f}, Type::Stopper);
    }

    // Runs until the train waits on a stopper (or the time is up).
    void RunUntilHalted(TrainController* t, double seconds = 8.0) {
        // The limit is counted in frames, 480 for the default 8 seconds. Running out of time is
        // not reported here, so callers must check IsWaitingAtStopper themselves. A train that is
        // already waiting gets no frame at all.
        for (int i = 0; i < static_cast<int>(seconds * 60) && !t->IsWaitingAtStopper(); ++i) Frames(1);
    }

    Rails* stopper_ = nullptr;
    Rails* exit_ = nullptr;
};

TEST_F(TrainRun, DrivesToTheFirstStopperTouchingEveryPieceOnceAndWaitsThere) {
    TrainController* t = Loco();
    // The log is switched on before the first frame so that the start piece M0 is in the list
    // compared below.
    TrainProbe(t).SetContactLogEnabled(true);
    Frames(1);
    EXPECT_EQ(TrainProbe(t).SteeringTarget()->gameObject()->Name(), "M0");  // the start probe
    EXPECT_FLOAT_EQ(TrainProbe(t).TargetSpeed(), 10.0f);
    RunUntilHalted(t);
    ASSERT_TRUE(t->IsWaitingAtStopper());
    EXPECT_EQ(t->CurrentStopperRail(), stopper_);
    // Comparing the whole list catches a skipped piece, a repeated one and a wrong order alike.
    EXPECT_EQ(TrainProbe(t).ContactLog(), (std::vector<std::string>{"M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "Stop"}));
    EXPECT_TRUE(stopper_->smallCircle == nullptr || stopper_->smallCircle->ActiveSelf());

    const Vector3 haltedAt = t->transform()->Position();
    auto* body = t->GetComponent<engine::Rigidbody>();
    // At 3 units per second, 50 steps of 0.02 s would carry a free body 3 units, far beyond the
    // 0.07 allowed below.
    body->SetVelocity({0, 0, 3});  // a push does not move a waiting train
    Steps(50);
    EXPECT_TRUE(t->IsWaitingAtStopper());
    EXPECT_EQ(body->Velocity(), Vector3(0.0f));
    EXPECT_LT(glm::length(t->transform()->Position() - haltedAt), 0.07f);
    EXPECT_NEAR(t->transform()->Position().x, 0.0f, 0.01f);
    EXPECT_NEAR(t->transform()->Position().y, 0.0f, 0.01f);
}

TEST_F(TrainRun, EachSwipeDirectionFollowsItsPathToTheNextStopper) {
    struct Case {
        const char* name;
        // A pointer to member is stored instead of the path itself, because SetUp makes a new
        // stopper for each case and a transform taken earlier would belong to the world torn down.
        engine::Ref<engine::Transform> Rails::*path;
        const char* nextStopper;
    };
    const Case cases[] = {{"right", &Rails::pathRight, "EndRight"},
                          {"left", &Rails::pathLeft, "EndLeft"},
                          {"forward", &Rails::pathForward, "Exit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each direction needs an untouched track and a train at the start. The test framework has
        // already called SetUp once, so tearing down first keeps the calls paired, and the last
        // world is left for the framework's own TearDown.
        TearDown();
        SetUp();
        TrainController* t = Loco();
        RunUntilHalted(t);
        ASSERT_TRUE(t->IsWaitingAtStopper());
        engine::Transform* path = (stopper_->*c.path).Get();
        t->ExecutePathTransition(path);
        EXPECT_FALSE(t->IsWaitingAtStopper());
        EXPECT_TRUE(path->gameObject()->ActiveSelf());
        EXPECT_FLOAT_EQ(TrainProbe(t).CurrentSpeed(), 10.0f);  // sets off at cruise speed at once
        // The paths hold only active pieces and no stoppers, so nothing is left out of the chain:
        // 5 nodes for a turn, 3 for the forward path.
        EXPECT_EQ(static_cast<int>(TrainProbe(t).PathChainNodes().size()), path->ChildCount());
        RunUntilHalted(t);
        ASSERT_TRUE(t->IsWaitingAtStopper());
        // No intersection is set up here, so on the forward path the Exit stopper halts the train
        // like an ordinary one. The next test shows it being passed.
        EXPECT_EQ(t->CurrentStopperRail()->gameObject()->Name(), c.nextStopper);
        EXPECT_FALSE(path->gameObject()->ActiveSelf());  // the path travelled goes back to inactive
        const Vector3 p = t->transform()->Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    }
}

TEST_F(TrainRun, IntersectionStoppersAreOffForTheClearStretchThenTheExitIsIgnoredUntilRelease) {
    auto* crossing = root_->AddComponent<IntersectionManager>();
    // Both stoppers belong to one crossing, so leaving the first also switches off the one at the
    // far side.
    crossing->intersectionStoppers = {stopper_, exit_};
    TrainController* t = Loco();
    RunUntilHalted(t);
    ASSERT_EQ(t->CurrentStopperRail(), stopper_);

    t->ExecutePathTransition(stopper_->pathForward.Get());
    EXPECT_EQ(TrainProbe(t).ActiveIntersection(), crossing);
    EXPECT_FLOAT_EQ(TrainProbe(t).CurrentSpeed(), 5.0f);  // half speed while crossing
    EXPECT_FALSE(stopper_->gameObject()->ActiveSelf());
    EXPECT_FALSE(exit_->gameObject()->ActiveSelf());

    // 1.8 units at speed 5: 18 steps of 0.1.
    Steps(17);
    // After 17 steps the train has covered 1.7 of the 1.8 units, and after two more 1.9. Checking
    // on both sides of step 18 keeps rounding at the exact limit from deciding the result.
    EXPECT_FALSE(exit_->gameObject()->ActiveSelf());
    Steps(2);
    EXPECT_TRUE(exit_->gameObject()->ActiveSelf());
    EXPECT_EQ(TrainProbe(t).IntersectionCooldownTarget(), nullptr);
    // The end of the cooldown brings the stoppers back but does not end the crossing. While it is
    // still active, the exit stopper is met without a halt.
    EXPECT_EQ(TrainProbe(t).ActiveIntersection(), crossing);

    // The exit stopper is passed at full speed; the train halts at the end of the line.
    for (int i = 0; i < 120 && t->transform()->Position().z < 8.2f; ++i) Frames(1);
    EXPECT_FALSE(t->IsWaitingAtStopper());
    EXPECT_FLOAT_EQ(TrainProbe(t).CurrentSpeed(), 10.0f);
    RunUntilHalted(t);
    EXPECT_EQ(t->CurrentStopperRail()->gameObject()->Name(), "EndForward");
    EXPECT_EQ(TrainProbe(t).ActiveIntersection(), nullptr);
}

TEST_F(TrainRun, DisablingTheLocomotiveDuringACooldownSwitchesTheStoppersBackOn) {
    auto* crossing = root_->AddComponent<IntersectionManager>();
    crossing->intersectionStoppers = {stopper_, exit_};
    TrainController* t = Loco();
    RunUntilHalted(t);
    t->ExecutePathTransition(stopper_->pathForward.Get());
    // Makes sure the cooldown is really running, otherwise the checks after the disabling would
    // pass without proving anything.
    ASSERT_FALSE(stopper_->gameObject()->ActiveSelf());
    // The cooldown counts distance travelled, and a disabled locomotive covers none, so the
    // stoppers have to be restored at this moment or they would stay off.
    t->SetEnabled(false);
    EXPECT_TRUE(stopper_->gameObject()->ActiveSelf());
    EXPECT_TRUE(exit_->gameObject()->ActiveSelf());
    EXPECT_EQ(TrainProbe(t).IntersectionCooldownTarget(), nullptr);
}

TEST_F(TrainRun, StartProbePrefersAStopperAndAMissingBodyDisablesTheLocomotive) {
    // Near is closer to the start than Halt, 0.42 against 0.47, so choosing by distance alone
    // would pick the wrong piece.
    Piece("Near", {0, 0, 0.42f});
    Piece("Halt", {0, 0, 0.47f}, Type::Stopper);
    TrainController* t = Loco();
    Frames(1);
    EXPECT_TRUE(t->IsWaitingAtStopper());
    EXPECT_EQ(t->CurrentStopperRail()->gameObject()->Name(), "Halt");

    engine::LogCapture log;
    TrainController* still = Loco({5, 0, 0});
    // The body is removed before the locomotive has run a step, so its first steps already find
    // none.
    engine::DestroyImmediate(still->GetComponent<engine::Rigidbody>());
    ASSERT_EQ(still->GetComponent<engine::Rigidbody>(), nullptr);
    Steps(20);
    EXPECT_TRUE(log.Contains("[LOCO] No Rigidbody found on '"));
    EXPECT_FALSE(still->Enabled());
    EXPECT_FLOAT_EQ(still->transform()->Position().z, 0.0f);
}

TEST_F(TrainRun, GoalPausesHoldTheTrainAndAResumeRampsUpFromStandstill) {
    TrainController* t = Loco();
    // Two seconds at acceleration 1 take the train about 2 units along the line, so it is moving
    // and still well short of the stopper at z 5.
    Steps(100);
    ASSERT_TRUE(t->HasStartedMoving());
    t->PauseForGoalCompletionPickup();
    // Pausing twice and resuming once must free the train: pauses are not counted against resumes.
    t->PauseForGoalCompletionPickup();
    Steps(5);
    EXPECT_FALSE(t->HasStartedMoving());
    t->ResumeAfterGoalCompletionPickup();
    EXPECT_FALSE(TrainProbe(t).IsPausedForGoalPickup());
    EXPECT_FLOAT_EQ(TrainProbe(t).CurrentSpeed(), 0.0f);
    Steps(10);
    EXPECT_NEAR(TrainProbe(t).CurrentSpeed(), 10 * 0.02f, 1e-4f);  // acceleration 1 per second
}

// A quarter curve of the shipped track's geometry (points 0.195 apart) between two lines, taken slowly (the
// ramp from standstill) and at cruise speed (set off from a stopper).
TEST_F(TrainWorld, ACurveOfClosePointsIsTakenPointByPointWithoutSkipsOrRepeats) {
    for (const bool fromStopper : {false, true}) {
        SCOPED_TRACE(fromStopper ? "at cruise speed" : "from standstill");
        TearDown();
        SetUp();
        // The stopper is near enough to the start to halt the train in the first frame. Its
        // one-piece path then sets the train off at 10 units per second, while the other case has
        // reached only about 2 when it comes to the curve.
        Rails* start = fromStopper ? Piece("Start", {0, 0, 0.4f}, Type::Stopper) : nullptr;
        if (start) start->pathForward = Path("Lead", {{0, 0, 0.5f}});
        else Piece("M0", {0, 0, 0.5f});
        Piece("M1", {0, 0, 1.0f});
        Piece("M2", {0, 0, 1.5f});
        // The points lie 22.5 degrees apart on a quarter circle of radius 0.5 around (0.5, 2). At
        // cruise speed one step covers 10 * 0.02 = 0.2, more than the 0.195 between two points, so
        // a piece could be jumped over between steps. From standstill a step here is only about
        // 0.04, which tests for repeats instead.
        const Vector3 curve[] = {{0, 0, 2}, {0.0381f, 0, 2.1913f}, {0.1464f, 0, 2.3536f}, {0.3087f, 0, 2.4619f}, {0.5f, 0, 2.5f}};
        // The two ends of the curve are normal pieces; only the three between them have the curve
        // type.
        for (int i = 0; i < 5; ++i) Piece("C" + std::to_string(i), curve[i], i == 0 || i == 4 ? Type::Normal : Type::Curve);
        for (int i = 0; i < 5; ++i) Piece("E" + std::to_string(i), {1.0f + 0.5f * i, 0, 2.5f});
        Piece("Stop", {3.5f, 0, 2.5f}, Type::Stopper);
        TrainController* t = Loco();
        TrainProbe(t).SetContactLogEnabled(true);
        Frames(1);
        if (start) {
            ASSERT_TRUE(t->IsWaitingAtStopper());
            t->ExecutePathTransition(start->pathForward.Get());
        }
        for (int i = 0; i < 600 && !t->IsWaitingAtStopper(); ++i) Frames(1);
        ASSERT_TRUE(t->IsWaitingAtStopper());
        EXPECT_EQ(t->CurrentStopperRail()->gameObject()->Name(), "Stop");
        std::vector<std::string> expected{"M1", "M2", "C0", "C1", "C2", "C3", "C4", "E0", "E1", "E2", "E3", "E4", "Stop"};
        // Both runs must give the same list apart from its first name. The single piece of the
        // lead path is not expected in it.
        expected.insert(expected.begin(), start ? "Start" : "M0");
        EXPECT_EQ(TrainProbe(t).ContactLog(), expected);
        // The line after the curve runs at z 2.5, so a train that left the curve askew would end
        // off this value.
        EXPECT_NEAR(t->transform()->Position().z, 2.5f, 0.05f);
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
