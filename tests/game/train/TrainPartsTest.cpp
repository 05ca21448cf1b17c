// The plain parts the locomotive keeps its state in, each driven alone: the swipe, the tutorial hand's wait,
// the sensor's sweep, the contact memory, the path chain, the intersection crossing, the car lengths and the
// steering.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CarSpacing.h"
#include "ContactMemory.h"
#include "HelperHandTimer.h"
#include "IntersectionCrossing.h"
#include "PathChain.h"
#include "SensorSweep.h"
#include "SwipeGesture.h"
#include "TrainSteering.h"
#include "TrainTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using traintest::Near;
using traintest::Piece;
using Type = Rails::RailType;

// The delta is split into a part along the heading and a part to its right, where the right of (x,
// y) is (y, -x). Heading east, a delta of (0, -80) has 0 ahead and 80 to the right, so it reads as
// Right, though the same delta heading north points backwards and gives None.
TEST(SwipeGestureTest, ReadsTheDirectionAgainstTheTrainsHeading) {
    const Vector2 north(0, 1), east(1, 0);
    struct Case {
        Vector2 heading, delta;
        SwipeDirection expected;
    };
    // The last case is a movement of 0.005, too short to have a direction, so it gives None
    // although it points to the right.
    for (const Case& c : {
             Case{north, {80, 0}, SwipeDirection::Right},   Case{north, {-80, 5}, SwipeDirection::Left},
             Case{north, {5, 80}, SwipeDirection::Forward}, Case{north, {0, -80}, SwipeDirection::None},
             Case{east, {0, -80}, SwipeDirection::Right},   Case{east, {0, 80}, SwipeDirection::Left},
             Case{east, {80, 0}, SwipeDirection::Forward},  Case{east, {-80, 0}, SwipeDirection::None},
             Case{north, {60, 60}, SwipeDirection::Forward},  // as much sideways as ahead: ahead wins
             Case{north, {0.005f, 0.0f}, SwipeDirection::None},
         }) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading.x << "," << c.heading.y << " delta " << c.delta.x
                                        << "," << c.delta.y);
        EXPECT_EQ(SwipeGesture::Classify(c.delta, c.heading), c.expected);
    }
}

TEST(SwipeGestureTest, AReleaseCountsOnlyAfterAPress) {
    SwipeGesture swipe;
    EXPECT_FALSE(swipe.Release({5, 5}));
    swipe.Press({10, 20});
    ASSERT_TRUE(swipe.IsTracking());
    // The delta is the release point minus the press point: (40 - 10, 10 - 20) = (30, -10).
    const std::optional<Vector2> delta = swipe.Release({40, 10});
    ASSERT_TRUE(delta);
    EXPECT_EQ(*delta, Vector2(30, -10));
    // The release before used up the press, so one swipe cannot be answered twice.
    EXPECT_FALSE(swipe.Release({40, 10}));
    // Cancel drops a press in progress, and even a long movement afterwards yields nothing.
    swipe.Press({0, 0});
    swipe.Cancel();
    EXPECT_FALSE(swipe.Release({100, 0}));
}

// Tick returns an action only at the moment something changes: Show once when the wait is full,
// Hide once when a blocking screen comes up, and None in between, so the caller need not remember
// whether the hand is visible.
TEST(HelperHandTimerTest, ShowsAfterTheWaitAndStartsAgainBehindABlockingScreen) {
    using Action = HelperHandTimer::Action;
    struct Tick {
        float dt;
        bool blocked;
        Action expected;
    };
    HelperHandTimer hand;
    int step = 0;
    // The first two ticks add up to the wait of 2 s. The blocking screen then clears the time
    // gathered, which the 1.5 s tick proves: had the old seconds been kept, it would already show
    // the hand. Only 1.5 + 0.5 = 2 s fills the new wait.
    for (const Tick& t : {Tick{1.0f, false, Action::None}, Tick{1.0f, false, Action::Show}, Tick{5.0f, false, Action::None},
                          Tick{0.1f, true, Action::Hide}, Tick{0.1f, true, Action::None}, Tick{1.5f, false, Action::None},
                          Tick{0.5f, false, Action::Show}}) {
        SCOPED_TRACE(step++);
        EXPECT_EQ(hand.Tick(t.dt, t.blocked, 2.0f), t.expected);
    }
    // Reset tells whether a hand was showing and so has to be hidden, which is why the second call
    // returns false.
    EXPECT_TRUE(hand.Reset());
    EXPECT_FALSE(hand.Reset());
    EXPECT_EQ(hand.Tick(1.9f, false, 2.0f), Action::None);  // the wait started again at the reset

    // Without a wait time the hand stays away however long the ticks last.
    HelperHandTimer noLevel;
    EXPECT_EQ(noLevel.Tick(100.0f, false, std::nullopt), Action::None);
}

// Each call to MoveTo remembers the new position and returns the stretch from the one before, with
// a direction of length one, so that the sensor can look along the whole way and miss nothing
// between two steps.
TEST(SensorSweepTest, GivesTheStretchTravelledSinceTheLastStep) {
    SensorSweep sweep;
    EXPECT_FALSE(sweep.MoveTo({0, 0, 0}));  // nothing to sweep before a first position
    const auto stretch = sweep.MoveTo({0, 0, 2});
    ASSERT_TRUE(stretch);
    EXPECT_TRUE(Near(stretch->origin, {0, 0, 0}));
    EXPECT_TRUE(Near(stretch->direction, {0, 0, 1}));
    EXPECT_FLOAT_EQ(stretch->length, 2.0f);
    EXPECT_FALSE(sweep.MoveTo({0, 0, 2.00005f}));  // no travel worth a sweep
    // Without the reset the next stretch would start near (0, 0, 2) and sweep across track the
    // train never travelled.
    sweep.Reset({5, 0, 0});                        // a teleport is no travel
    const auto after = sweep.MoveTo({5, 0, 1});
    ASSERT_TRUE(after);
    EXPECT_TRUE(Near(after->origin, {5, 0, 0}));
}

// These tests create game objects and so need the engine running; the ones declared with plain
// TEST work on values alone.
class TrainPartsWorld : public testing_support::EngineFixture {};

// A piece touched again within one unit of travel counts as the same contact. After 0.99 units A
// is still known, and after 0.99 + 0.02 = 1.01 it is forgotten and may count anew.
TEST_F(TrainPartsWorld, ContactMemoryKnowsAPieceForOneUnitOfTravel) {
    Rails* a = Piece(Type::Normal, {0, 0, 0}, "A");
    Rails* b = Piece(Type::Normal, {0, 0, 1}, "B");
    ContactMemory memory;
    memory.Remember(a->transform(), true);  // not logged: the log is off
    EXPECT_TRUE(memory.IsRepeat(a->transform()));
    EXPECT_FALSE(memory.IsRepeat(b->transform()));
    memory.Travel(0.99f);
    EXPECT_TRUE(memory.IsRepeat(a->transform()));
    memory.Travel(0.02f);
    EXPECT_FALSE(memory.IsRepeat(a->transform()));

    memory.SetLogEnabled(true);
    // The second argument only decides whether the contact is logged. B is missing from the log
    // below yet still counts as a repeat.
    memory.Remember(b->transform(), false);
    memory.Remember(a->transform(), true);
    EXPECT_EQ(memory.Log(), std::vector<std::string>{"A"});
    EXPECT_TRUE(memory.IsRepeat(b->transform()));
}

TEST_F(TrainPartsWorld, PathChainListsThePiecesInTheOrderTheTrainMeetsThem) {
    GameObject* path = GameObject::Create("Path");
    std::vector<Rails*> pieces;
    for (int i = 1; i <= 3; ++i) {
        Rails* r = Piece(Type::Curve, {static_cast<float>(i), 0, static_cast<float>(i)}, "P" + std::to_string(i));
        r->transform()->SetParent(path->transform(), true);
        pieces.push_back(r);
    }
    Piece(Type::Stopper, {9, 0, 9}, "Exit")->transform()->SetParent(path->transform(), true);
    Rails* off = Piece(Type::Normal, {4, 0, 4}, "Off");
    off->transform()->SetParent(path->transform(), true);
    // The switched-off piece stands at (4, 0, 4), exactly where the second case starts. If it were
    // not filtered out, it would be the first node there.
    off->gameObject()->SetActive(false);

    struct Case {
        Vector3 from;
        std::string first;
    };
    // The chain begins at the end nearest the train, so the same path can be travelled from either
    // side: from the origin it starts at P1, from beyond the far end at P3.
    for (const Case& c : {Case{{0, 5, 0}, "P1"}, Case{{4, 0, 4}, "P3"}}) {
        SCOPED_TRACE(c.first);
        PathChain chain;
        ASSERT_EQ(chain.Build(path->transform(), c.from), PathChain::Built::Chain);
        EXPECT_EQ(chain.Nodes().size(), 3u);  // the stopper and the piece switched off are left out
        EXPECT_EQ(chain.First()->gameObject()->Name(), c.first);
    }

    PathChain chain;
    chain.Build(path->transform(), {0, 0, 0});
    // The pending rail is kept apart from the nodes, so it may be a piece the chain left out, and
    // it is still there after the chain has ended.
    chain.SetPendingRail(off->transform());
    struct Step {
        Vector3 train;
        int reached;
        std::string target;
        bool ended;
    };
    int n = 0;
    // A node is reached within 0.8 of the train. At the origin P1 is 1.41 away and stays the
    // target. At (1.1, 1) it is 0.1 away, so the target moves on to P2. At (2.5, 2.5) both P2 and
    // P3 are 0.71 away, so one step reaches two nodes and ends the chain.
    for (const Step& s : {Step{{0, 0, 0}, 0, "P1", false}, Step{{1.1f, 0, 1}, 1, "P2", false},
                          Step{{2.5f, 0, 2.5f}, 2, "P3", true}}) {
        SCOPED_TRACE(n++);
        const PathChain::Step step = chain.Advance(s.train, 0.8f);
        EXPECT_EQ(static_cast<int>(step.reached.size()), s.reached);
        // The step that ends the chain still names the last node as its target, so the train has
        // something to steer by.
        ASSERT_NE(step.target, nullptr);
        EXPECT_EQ(step.target->gameObject()->Name(), s.target);
        EXPECT_EQ(step.ended, s.ended);
    }
    EXPECT_FALSE(chain.IsFollowing());
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(chain.TakePendingRail().Get(), off->transform());
    // Taking the pending rail also clears it, so it is handed out once.
    EXPECT_FALSE(chain.TakePendingRail());

    GameObject* empty = GameObject::Create("Empty");
    // The two results for a path too small to be a chain are told apart: one without pieces, and
    // one whose single piece gives nothing to put in order.
    EXPECT_EQ(chain.Build(empty->transform(), {0, 0, 0}), PathChain::Built::NoPieces);
    pieces[0]->transform()->SetParent(empty->transform(), true);
    EXPECT_EQ(chain.Build(empty->transform(), {0, 0, 0}), PathChain::Built::SinglePiece);
}

TEST(PathChainTest, TheCurveLockCountsItsContactsDown) {
    PathChain chain;
    chain.LockCurve(2);
    EXPECT_TRUE(chain.IsCurveLocked());
    EXPECT_FALSE(chain.CountCurveContact());
    // The result is true only for the contact that releases the lock. The count after it is false
    // again because no lock is left to end.
    EXPECT_TRUE(chain.CountCurveContact());  // this contact ended it
    EXPECT_FALSE(chain.IsCurveLocked());
    EXPECT_FALSE(chain.CountCurveContact());
    chain.LockCurve(3);
    // Clearing drops the contacts still owed, here all three, without reporting an end.
    chain.ClearCurveLock();
    EXPECT_FALSE(chain.IsCurveLocked());
}

class CrossingWorld : public testing_support::EngineFixture {
protected:
    // Each call creates its own game object, so a test can have several intersections side by
    // side.
    IntersectionManager* Intersection(const std::string& name, std::vector<Rails*> stoppers) {
        auto* m = GameObject::Create(name)->AddComponent<IntersectionManager>();
        for (Rails* s : stoppers) m->intersectionStoppers.emplace_back(s);
        return m;
    }
};

TEST_F(CrossingWorld, StoppersGoOffForTheClearDistanceThenTheReleaseEndsTheCrossing) {
    Rails* entry = Piece(Type::Stopper, {0, 0, 0}, "Entry");
    Rails* exit = Piece(Type::Stopper, {0, 0, 2}, "Exit");
    IntersectionManager* x = Intersection("X", {entry, exit});
    struct Case {
        bool passExit;
        bool snapToFullSpeed;
    };
    // The two cases differ in whether the train passes the exit stopper before the release.
    // Passing it already ends the slow stretch, so the release has no speed left to restore and
    // snapToFullSpeed is false; otherwise the release must do it.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.passExit);
        IntersectionCrossing crossing;
        crossing.SetIntersections({x});
        ASSERT_EQ(crossing.FindForStopper(exit), x);
        const auto entered = crossing.Enter(x, entry, 1.8f);
        EXPECT_EQ(entered.stoppersOff, x);
        EXPECT_EQ(entered.stoppersBackOn, nullptr);
        EXPECT_TRUE(crossing.SlowsTrain());
        EXPECT_FALSE(crossing.PassStopper(entry));  // the stopper it left restores nothing
        if (c.passExit) {
            EXPECT_TRUE(crossing.PassStopper(exit));
            // The exit stopper restores the speed once. A second contact with it must not report
            // the same change again.
            EXPECT_FALSE(crossing.PassStopper(exit));
            EXPECT_FALSE(crossing.SlowsTrain());
        }
        EXPECT_EQ(crossing.Travel(1.0f, 2.5f).stoppersBackOn, nullptr);
        // 1.0 + 0.8 uses up the clear distance of 1.8, and this call alone hands the intersection
        // back so that its stoppers can be switched on.
        EXPECT_EQ(crossing.Travel(0.8f, 2.5f).stoppersBackOn, x);
        EXPECT_EQ(crossing.CooldownTarget(), nullptr);
        EXPECT_EQ(crossing.Active(), x);  // still crossed: its stoppers are ignored for the release distance
        // The release distance of 2.5 starts counting only when the cooldown has ended. The 1.8
        // units before it do not count, so 2.4 is not yet enough and 2.4 + 0.2 = 2.6 is.
        EXPECT_EQ(crossing.Travel(2.4f, 2.5f).released, nullptr);
        const auto released = crossing.Travel(0.2f, 2.5f);
        EXPECT_EQ(released.released, x);
        EXPECT_EQ(released.snapToFullSpeed, c.snapToFullSpeed);
        EXPECT_EQ(crossing.Active(), nullptr);
    }
}

TEST_F(CrossingWorld, ASecondIntersectionTurnsTheFirstOnesStoppersBackOnAndAHaltLeavesTheCrossing) {
    Rails* a = Piece(Type::Stopper, {0, 0, 0}, "A");
    Rails* b = Piece(Type::Stopper, {0, 0, 5}, "B");
    IntersectionManager* first = Intersection("First", {a});
    IntersectionManager* second = Intersection("Second", {b});
    IntersectionCrossing crossing;
    crossing.SetIntersections({first, second});
    crossing.Enter(first, a, 1.8f);
    // The crossing keeps a single cooldown. Entering the second intersection replaces the first
    // one's, so the first has to be handed back here or its stoppers would stay off.
    const auto entered = crossing.Enter(second, b, 1.8f);
    EXPECT_EQ(entered.stoppersBackOn, first);
    EXPECT_EQ(entered.stoppersOff, second);

    crossing.Leave();
    EXPECT_EQ(crossing.Active(), nullptr);
    EXPECT_FALSE(crossing.SlowsTrain());
    EXPECT_EQ(crossing.CooldownTarget(), second);  // the cooldown still runs after a halt
    // Ending the cooldown early returns the intersection whose stoppers are still off, so the
    // caller can switch them on.
    EXPECT_EQ(crossing.EndCooldown(2.5f), second);
    EXPECT_EQ(crossing.Travel(10.0f, 2.5f).released, nullptr);  // nothing crossed, nothing to release

    IntersectionCrossing none;
    // A stopper that belongs to no intersection comes in as null. It starts no cooldown and has no
    // stoppers to switch off.
    const auto plain = none.Enter(nullptr, a, 1.8f);
    EXPECT_EQ(plain.stoppersOff, nullptr);
    EXPECT_EQ(none.CooldownTarget(), nullptr);
}

// Measuring falls back to the given length when the car has no mesh. A sensor's box reaches far
// beyond the body, 6.0 against 1.5 here, and would push the cars apart if it were counted.
TEST_F(TrainPartsWorld, CarSpacingMeasuresMeshesButNotSensorsAndWarnsOnceOfABadLength) {
    GameObject* car = GameObject::Create("Car");
    auto add = [&](const std::string& name, Vector3 size) {
        GameObject* part = GameObject::Create(name);
        part->transform()->SetParent(car->transform(), false);
        auto* filter = part->AddComponent<engine::MeshFilter>();
        filter->size = size;
        part->AddComponent<engine::MeshRenderer>();
    };
    EXPECT_FLOAT_EQ(CarSpacing::MeasureLength(car, 7.0f), 7.0f);  // nothing to measure
    add("Body", {0.5f, 0.5f, 1.5f});
    add("Sensor_Front", {0.2f, 0.2f, 6.0f});
    EXPECT_NEAR(CarSpacing::MeasureLength(car, 7.0f), 1.5f, 1e-4f);

    engine::LogCapture log;
    CarSpacing spacing;
    EXPECT_FLOAT_EQ(spacing.Usable(2.0f, 1.0f, "wagonSpacing", "Loco"), 2.0f);
    // A negative length and one that is not a number are both replaced by the fallback. The two
    // bad values carry different field names, yet the same CarSpacing logs one warning in total,
    // so a value checked again and again cannot flood the log.
    EXPECT_FLOAT_EQ(spacing.Usable(-1.0f, 1.0f, "wagonSpacing", "Loco"), 1.0f);
    EXPECT_FLOAT_EQ(spacing.Usable(NAN, 3.0f, "measuredLength", "Loco"), 3.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);

    // A null pointer means that this prefab has not been measured yet, which a plain number could
    // not express.
    EXPECT_EQ(spacing.PrefabLength(car), nullptr);
    spacing.RememberPrefabLength(car, 1.5f);
    ASSERT_NE(spacing.PrefabLength(car), nullptr);
    EXPECT_FLOAT_EQ(*spacing.PrefabLength(car), 1.5f);
}

TEST(TrainSteeringTest, AimsAtTheTargetUnlessItIsReachedOrBehind) {
    const TrainSteering::Limits limits{0.3f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        Vector3 toTarget;
        Vector3 heading;
        float slope;
    };
    // Slope is height over flat distance: 1 / 2 = 0.5 for the first case, and 2.5 / 2 = 1.25,
    // clamped to 1, for the second. The heading itself stays flat in both. The last two targets
    // are 3 units up, but only the flat offset counts: 0.2 is within the reach of 0.3, so the
    // heading is kept and the slope is 0.
    for (const Case& c : {Case{"ahead, climbing 0.5", {0, 1, 2}, {0, 0, 1}, 0.5f},
                          Case{"too steep: clamped", {0, 2.5f, 2}, {0, 0, 1}, 1.0f},
                          Case{"to the right", {2, 0, 0}, {1, 0, 0}, 0.0f},
                          Case{"almost behind: kept", {0.1f, 3, -2}, {0, 0, 1}, 0.0f},
                          Case{"within reach: kept", {0.2f, 3, 0}, {0, 0, 1}, 0.0f}}) {
        SCOPED_TRACE(c.what);
        TrainSteering steering;
        steering.Aim(c.toTarget, {0, 0, 1}, limits);
        EXPECT_TRUE(Near(steering.Heading(), c.heading));
        EXPECT_FLOAT_EQ(steering.Slope(), c.slope);
    }
}

TEST(TrainSteeringTest, TurnsNoFasterThanItsRateAndNeverSlowerThanAtSpeedOne) {
    EXPECT_FLOAT_EQ(TrainSteering::MaxTurnDegrees(900.0f, 10.0f, 10.0f, 0.02f), 18.0f);
    // The turn rate scales with speed over cruise speed: 900 * 10 / 10 * 0.02 = 18 degrees a step.
    // Speed 0.2 alone would allow only 0.36, so speeds below 1 are treated as 1, which gives 1.8
    // and lets a nearly standing train still turn.
    EXPECT_FLOAT_EQ(TrainSteering::MaxTurnDegrees(900.0f, 10.0f, 0.2f, 0.02f), 1.8f);
    EXPECT_FLOAT_EQ(TrainSteering::MaxTurnDegrees(900.0f, 10.0f, 1.0f, 0.02f), 1.8f);

    const engine::Quaternion from = engine::Math::Identity();
    const engine::Quaternion target = engine::Math::AngleAxis(90.0f, engine::kUp);
    const engine::Quaternion step = TrainSteering::Turn(from, target, 18.0f);
    EXPECT_NEAR(engine::Math::EulerAngles(step).y, 18.0f, 1e-3f);
    // The limit of 120 is more than the 90 degrees left, so the turn ends on the target instead of
    // swinging past it.
    const engine::Quaternion whole = TrainSteering::Turn(from, target, 120.0f);
    EXPECT_NEAR(engine::Math::EulerAngles(whole).y, 90.0f, 1e-3f);
}

TEST(TrainSteeringTest, TheFlatForwardFallsBackToTheHeadingWhenTheTrainPointsStraightUp) {
    TrainSteering steering;
    steering.SetHeading({1, 0, 0});
    // Straight up leaves nothing once the height is removed, and a vector of length zero has no
    // direction, so the heading is used. In the second case (0, 0, -0.8) remains and is brought to
    // length one.
    EXPECT_TRUE(Near(steering.FlatForward({0, 1, 0}), {1, 0, 0}));
    EXPECT_TRUE(Near(steering.FlatForward({0, 0.6f, -0.8f}), {0, 0, -1}));
}

}  // namespace
}  // namespace Velmor::Quenderholt
