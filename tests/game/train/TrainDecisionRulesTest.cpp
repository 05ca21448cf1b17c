// The locomotive's rail decisions that the plain runs along a track never depend on: the curve lock, a path
// listed from its far end, two intersections in a row, the release of an intersection without an exit
// stopper, the rail found after a turn that touched nothing, the Normal pieces under a stopper, and the
// sensor sweep after the heading snap of a swipe.
#include <algorithm>
#include <string>
#include <vector>

#include "TrainTestSupport.h"
#include "TrainTestWorld.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::traintest {
namespace {

using engine::Vector3;
using Type = Rails::RailType;

// The locomotive starts at the origin facing +Z with its front sensor (0.2 ahead) already on the stopper
// "Start", so it waits there from its first frame; the swipe comes a few physics steps later.
class TrainDecisions : public TrainWorld {
protected:
    void SetUp() override {
        TrainWorld::SetUp();
        start_ = Piece("Start", {0, 0, 0.47f}, Type::Stopper);
    }

    TrainController* LocoWaitingAtStart() {
        TrainController* t = Loco();
        TrainProbe(t).SetContactLogEnabled(true);
        Frames(1);
        Steps(5);
        EXPECT_EQ(t->CurrentStopperRail(), start_);
        return t;
    }
    // Frames until `done` holds (at most `seconds`).
    template <class Done>
    void RunUntil(Done done, double seconds = 6.0) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Frames(1);
    }
    static std::string Name(const engine::Transform* t) { return t ? t->gameObject()->Name() : "none"; }

    Rails* start_ = nullptr;
};

// A path object that is itself a Curve piece and yields no chain (it stays inactive under an inactive parent)
// locks out Normal pieces for curveChainLength - 1 Curve contacts; the contact that ends the lock takes the
// Normal piece under the sensor at once. Path groups of the shipped junctions carry no rail piece themselves,
// so only such a path object reaches the lock.
TEST_F(TrainDecisions, CurveLockIgnoresNormalsForTwoCurveContactsThenTakesTheNormalUnderTheSensor) {
    engine::GameObject* hidden = engine::GameObject::Create("HiddenPaths");
    hidden->transform()->SetParent(root_->transform(), false);
    Rails* bend = Piece("Bend", {0, 0, 3}, Type::Curve, hidden->transform());
    hidden->SetActive(false);
    start_->pathForward = bend->transform();
    // Beside the sensor: inside the hand-over search, outside the sensor's own trigger and the stopper's reach.
    Rails* handover = Piece("Handover", {0.32f, 0, 0.2f});
    Rails* stray = Piece("Stray", {2, 0, 1});
    Rails* curve1 = Piece("Curve1", {-2, 0, 1}, Type::Curve);
    Rails* curve2 = Piece("Curve2", {-2, 0, 1.5f}, Type::Curve);
    TrainController* t = LocoWaitingAtStart();

    t->ExecutePathTransition(bend->transform());
    EXPECT_EQ(TrainProbe(t).CurveLockRemainingCount(), 2);
    EXPECT_EQ(Name(TrainProbe(t).SteeringTarget()), "Bend");
    t->OnFrontSensorEnter(stray->transform());
    EXPECT_EQ(Name(TrainProbe(t).SteeringTarget()), "Bend");
    t->OnFrontSensorEnter(curve1->transform());
    EXPECT_EQ(Name(TrainProbe(t).SteeringTarget()), "Curve1");
    t->OnFrontSensorEnter(stray->transform());
    EXPECT_EQ(Name(TrainProbe(t).SteeringTarget()), "Curve1");
    t->OnFrontSensorEnter(curve2->transform());
    EXPECT_EQ(TrainProbe(t).CurveLockRemainingCount(), 0);
    EXPECT_EQ(TrainProbe(t).SteeringTarget(), handover->transform());
    t->OnFrontSensorEnter(stray->transform());  // the lock is over: Normal pieces steer again
    EXPECT_EQ(Name(TrainProbe(t).SteeringTarget()), "Stray");
}

// The pieces of a path group are taken in hierarchy order; a group listed from its far end is reversed, so
// the train sets off towards the end nearer the stopper either way and follows the turn to the next stopper.
TEST_F(TrainDecisions, APathListedFromItsFarEndIsTakenFromItsNearEnd) {
    const std::vector<Vector3> turn = {{0.07f, 0, 0.96f}, {0.29f, 0, 1.38f}, {0.62f, 0, 1.71f}, {1.04f, 0, 1.93f}, {1.5f, 0, 2.0f}};
    for (const bool farEndFirst : {false, true}) {
        SCOPED_TRACE(farEndFirst ? "far end first" : "near end first");
        TearDown();
        SetUp();
        std::vector<Vector3> listed = turn;
        if (farEndFirst) std::reverse(listed.begin(), listed.end());
        start_->pathRight = Path("Right", listed);
        for (float x = 2.0f; x <= 3.5f; x += 0.5f) Piece("R" + std::to_string(x), {x, 0, 2.0f});
        Rails* end = Piece("End", {4.0f, 0, 2.0f}, Type::Stopper);
        TrainController* t = LocoWaitingAtStart();

        t->ExecutePathTransition(start_->pathRight.Get());
        ASSERT_NE(TrainProbe(t).SteeringTarget(), nullptr);
        EXPECT_TRUE(Near(TrainProbe(t).SteeringTarget()->Position(), turn.front()));
        RunUntil([&] { return t->IsWaitingAtStopper(); });
        EXPECT_EQ(t->CurrentStopperRail(), end);
    }
}

// Two junctions on one line: Start at 0.47 with its forward path, a line, Second at 6 with its forward path,
// a line and End at 9. Far stoppers that the train never reaches stand for each intersection's other exits.
class TrainCrossings : public TrainDecisions {
protected:
    void SetUp() override {
        TrainDecisions::SetUp();
        start_->pathForward = Path("P1", {{0, 0, 1.0f}, {0, 0, 1.5f}});
        Line("A", 0, 2.0f, 5.5f);
        second_ = Piece("Second", {0, 0, 6.0f}, Type::Stopper);
        second_->pathForward = Path("P2", {{0, 0, 6.5f}, {0, 0, 7.0f}});
        Line("B", 0, 7.5f, 8.5f);
        Piece("End", {0, 0, 9.0f}, Type::Stopper);
        farA_ = Piece("FarA", {6, 0, 0}, Type::Stopper);
        farB_ = Piece("FarB", {-6, 0, 0}, Type::Stopper);
    }
    IntersectionManager* Crossing(const char* name, std::vector<Rails*> stoppers) {
        auto* m = engine::GameObject::Create(name)->AddComponent<IntersectionManager>();
        for (Rails* r : stoppers) m->intersectionStoppers.emplace_back(r);
        return m;
    }
    static bool On(const Rails* r) { return r->gameObject()->ActiveSelf(); }

    Rails* second_ = nullptr;
    Rails* farA_ = nullptr;
    Rails* farB_ = nullptr;
};

TEST_F(TrainCrossings, EnteringASecondIntersectionSwitchesTheFirstOnesStoppersBackOn) {
    IntersectionManager* a = Crossing("CrossA", {start_, farA_});
    IntersectionManager* b = Crossing("CrossB", {second_, farB_});
    TrainController* t = LocoWaitingAtStart();
    t->intersectionClearSafetyMargin = 10.0f;  // the first cooldown outlasts the run to the second junction
    t->ExecutePathTransition(start_->pathForward.Get());
    RunUntil([&] { return t->IsWaitingAtStopper(); });
    ASSERT_EQ(t->CurrentStopperRail(), second_);
    EXPECT_EQ(TrainProbe(t).IntersectionCooldownTarget(), a);
    EXPECT_FALSE(On(start_));
    EXPECT_FALSE(On(farA_));

    t->ExecutePathTransition(second_->pathForward.Get());
    EXPECT_EQ(TrainProbe(t).IntersectionCooldownTarget(), b);
    EXPECT_TRUE(On(start_));
    EXPECT_TRUE(On(farA_));
    EXPECT_FALSE(On(second_));
    EXPECT_FALSE(On(farB_));
    Steps(10);
    EXPECT_TRUE(On(start_));
    EXPECT_TRUE(On(farA_));
}

// No exit stopper of the intersection lies on the way: the train crosses at half speed until the release
// (1.8 + 2.5 units of travel), which puts it back to full speed at once.
TEST_F(TrainCrossings, ReleaseWithoutAnExitStopperSnapsBackToFullSpeed) {
    Crossing("CrossA", {start_});
    TrainController* t = LocoWaitingAtStart();
    t->ExecutePathTransition(start_->pathForward.Get());
    ASSERT_NE(TrainProbe(t).ActiveIntersection(), nullptr);
    float speedWhileCrossing = 0.0f;
    RunUntil([&] {
        if (TrainProbe(t).ActiveIntersection()) speedWhileCrossing = TrainProbe(t).CurrentSpeed();
        return TrainProbe(t).ActiveIntersection() == nullptr;
    });
    EXPECT_EQ(TrainProbe(t).ActiveIntersection(), nullptr);
    EXPECT_FALSE(t->IsWaitingAtStopper());
    EXPECT_FLOAT_EQ(speedWhileCrossing, 5.0f);
    EXPECT_FLOAT_EQ(TrainProbe(t).CurrentSpeed(), 10.0f);
    EXPECT_NEAR(t->transform()->Position().z, 4.3f, 0.3f);
}

// The turn ends before the sensor reaches the track beyond it, which branches off to the right of the
// turn's straight line: the search under the sensor finds it, and the train gets onto it and halts at its
// stopper. Holding the last heading would miss that track altogether.
TEST_F(TrainDecisions, AfterATurnThatTouchedNothingBeyondItTheNearestRailAheadIsFound) {
    start_->pathForward = Path("Lead", {{0, 0, 1.0f}, {0, 0, 1.5f}});
    const Vector3 side0(0.45f, 0, 2.0f), along(0.3f, 0, 0.4f);
    for (int i = 0; i < 4; ++i) Piece("Side" + std::to_string(i), side0 + along * static_cast<float>(i));
    Rails* end = Piece("End", side0 + along * 4.0f, Type::Stopper);
    TrainController* t = LocoWaitingAtStart();
    t->ExecutePathTransition(start_->pathForward.Get());
    RunUntil([&] { return t->IsWaitingAtStopper(); });
    ASSERT_TRUE(t->IsWaitingAtStopper());
    ASSERT_GE(TrainProbe(t).ContactLog().size(), 2u);
    EXPECT_EQ(TrainProbe(t).ContactLog()[1], "Side0");
    EXPECT_EQ(t->CurrentStopperRail(), end);
    EXPECT_LT(glm::length(t->transform()->Position() - end->transform()->Position()), 0.5f);
}

// A halt switches off the Normal pieces right on top of the stopper, and only those: not Curve pieces, not
// pieces farther away.
TEST_F(TrainDecisions, AHaltSwitchesOffTheNormalPiecesOnTopOfTheStopper) {
    Rails* under = Piece("Under", {0.12f, 0, 0.55f});
    Rails* arc = Piece("Arc", {-0.12f, 0, 0.55f}, Type::Curve);
    Rails* farther = Piece("Farther", {0, 0, 1.0f});
    LocoWaitingAtStart();
    struct Case {
        Rails* piece;
        bool active;
    };
    for (const Case& c : {Case{under, false}, Case{arc, true}, Case{farther, true}}) {
        SCOPED_TRACE(c.piece->gameObject()->Name());
        EXPECT_EQ(c.piece->gameObject()->ActiveSelf(), c.active);
    }
}

// A U-turn path swings the front sensor through the locomotive from one side to the other. The sweep of the
// next step starts where the snap put the sensor, so a rail piece beside that swing is never touched and the
// train keeps to the chosen path.
TEST_F(TrainDecisions, TheSweepAfterAPathChoiceStartsWhereTheHeadingSnapPutTheSensor) {
    engine::GameObject* back = engine::GameObject::Create("Back");
    back->transform()->SetParent(root_->transform(), false);
    back->transform()->SetPosition({0, 0, -1.5f});
    start_->pathLeft = back->transform();
    Piece("Beside", {0.32f, 0, 0});
    TrainController* t = LocoWaitingAtStart();
    t->ExecutePathTransition(back->transform());
    EXPECT_TRUE(Near(Facing(t->transform()->Rotation()), {0, 0, -1}));
    Steps(10);
    EXPECT_EQ(Name(TrainProbe(t).SteeringTarget()), "Back");
    EXPECT_NEAR(t->transform()->Position().x, 0.0f, 0.02f);
    EXPECT_EQ(TrainProbe(t).ContactLog(), std::vector<std::string>{"Start"});
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
