// Wagon following: the recording and trimming rules of every recorded path, the walk back along a path, and a
// wagon that keeps its spacing behind a leader through a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TrainTestSupport.h"
#include "WagonController.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using traintest::Facing;
using traintest::Finite;
using traintest::Near;
using Path = std::vector<HistoryPoint>;
namespace Math = engine::Math;

// Points run from oldest to newest, as the recorded paths do, so the front is the far end and the
// back is nearest the leader. Each z is multiplied out and not summed, which keeps rounding from
// building up over thousands of points.
Path StraightPath(int points, float step) {
    Path p;
    for (int i = 0; i < points; ++i) p.emplace_back(Vector3(0, 0, step * static_cast<float>(i)), Math::Identity());
    return p;
}

// The limit is strict: a move of 0.05 is refused and one of 0.0502 is taken. The extra 0.0002 is
// well above float rounding near z = 3, so the result does not hang on the last bit.
TEST(RecordedPath, RecordsOnlyMovesLongerThanTheMinimum) {
    struct Case {
        float move;
        bool appended;
    };
    for (Case c : {Case{0.0f, false}, Case{0.05f, false}, Case{0.0502f, true}, Case{0.3f, true}}) {
        SCOPED_TRACE(c.move);
        Path p;
        EXPECT_TRUE(WagonController::RecordPose(p, {1, 2, 3}, Math::Identity()));  // an empty path always takes it
        EXPECT_EQ(WagonController::RecordPose(p, {1, 2, 3 + c.move}, Math::Identity()), c.appended);
        EXPECT_EQ(p.size(), c.appended ? 2u : 1u);
    }
}

// Exactly 11000 points are allowed. The last one lies at z = 1099.9, so adding z = 1100 makes
// 11001, and a chunk of 1000 is dropped to leave 10001. The return value is the number of points
// removed. Trimming in chunks means the costly shift of the remaining points happens rarely.
TEST(RecordedPath, DropsTheOldestChunkOnlyBeyondElevenThousandPoints) {
    Path p = StraightPath(11000, 0.1f);
    EXPECT_EQ(WagonController::TrimHistory(p), 0);
    EXPECT_EQ(p.size(), 11000u);

    EXPECT_EQ(WagonController::RecordAndTrim(p, {0, 0, 1100.0f}, Math::Identity()), 1000);
    ASSERT_EQ(p.size(), 10001u);
    EXPECT_TRUE(Near(p.front().position, {0, 0, 100.0f}));   // point 1000 is now the oldest
    EXPECT_TRUE(Near(p.back().position, {0, 0, 1100.0f}));
}

// The walk starts at the newest point and interpolates inside the segment where the distance runs
// out; segmentIndex names the newer end of that segment. For 1.2 it passes two segments of 0.5,
// then goes 0.2 back from point 2 at z = 1.0 and lands at 0.8.
TEST(RecordedPath, WalkBackFromTheNewestPoint) {
    const Path p = StraightPath(5, 0.5f);  // z = 0 .. 2
    struct Case {
        float distance;
        bool found;
        Vector3 position;
        int segment;
    };
    // A distance that ends exactly on a point stays with the segment just walked, so 0.5 gives
    // segment 4 and the full length of 2.0 gives segment 1. Negative and NaN distances count as
    // zero.
    const Case cases[] = {
        {0.0f, true, {0, 0, 2.0f}, 4},  {0.25f, true, {0, 0, 1.75f}, 4}, {0.5f, true, {0, 0, 1.5f}, 4},
        {1.2f, true, {0, 0, 0.8f}, 2},  {2.0f, true, {0, 0, 0.0f}, 1},   {2.1f, false, {}, 0},
        {-3.0f, true, {0, 0, 2.0f}, 4}, {std::nanf(""), true, {0, 0, 2.0f}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const auto pose = WagonController::PoseBehindOnPath(p, c.distance);
        EXPECT_EQ(pose.found, c.found);
        if (!c.found) {
            // When the path is too short, walked reports the whole length covered, which is 2.0
            // here against the 2.1 asked for.
            EXPECT_FLOAT_EQ(pose.walked, 2.0f);
            continue;
        }
        EXPECT_TRUE(Near(pose.position, c.position));
        EXPECT_EQ(pose.segmentIndex, c.segment);
    }
    // A path needs two points to have a segment, so even distance zero finds nothing on an empty
    // or single-point path.
    EXPECT_FALSE(WagonController::PoseBehindOnPath({}, 0.0f).found);
    EXPECT_FALSE(WagonController::PoseBehindOnPath(StraightPath(1, 1.0f), 0.0f).found);
}

// The straight-line walk: on a straight it lands where the walk along the path does; round a corner it goes
// on back until the pose lies the distance from the newest point in a straight line.
TEST(RecordedPath, StraightLineWalkHoldsTheDistanceRoundACorner) {
    const Path straight = StraightPath(5, 0.5f);
    for (float d : {0.0f, 0.25f, 1.2f, 2.0f}) {
        SCOPED_TRACE(d);
        const auto along = WagonController::PoseBehindOnPath(straight, d);
        const auto chord = WagonController::PoseAtStraightDistance(straight, d);
        ASSERT_TRUE(chord.found);
        EXPECT_TRUE(Near(chord.position, along.position));
        EXPECT_EQ(chord.segmentIndex, along.segmentIndex);
    }
    EXPECT_FALSE(WagonController::PoseAtStraightDistance(straight, 2.1f).found);
    EXPECT_FALSE(WagonController::PoseAtStraightDistance({}, 0.0f).found);
    // An L: from (0, 0, 0) up to (0, 0, 1), then right to (1, 0, 1), the newest point.
    Path corner;
    for (float z = 0.0f; z < 1.0f; z += 0.1f) corner.emplace_back(Vector3(0, 0, z), Math::Identity());
    for (float x = 0.0f; x <= 1.0001f; x += 0.1f) corner.emplace_back(Vector3(x, 0, 1), Math::AngleAxis(90, engine::kUp));
    const auto pose = WagonController::PoseAtStraightDistance(corner, 1.2f);
    ASSERT_TRUE(pose.found);
    EXPECT_NEAR(Math::Distance(pose.position, {1, 0, 1}), 1.2f, 1e-4f);
    EXPECT_NEAR(pose.position.x, 0.0f, 1e-4f);  // on the path's first leg, past the corner
    EXPECT_NEAR(pose.position.z, 1.0f - std::sqrt(1.2f * 1.2f - 1.0f), 1e-4f);
    EXPECT_GT(WagonController::PoseBehindOnPath(corner, 1.2f).position.z, 0.75f);  // the walk along stops nearer
}

TEST(RecordedPath, CoincidentPointsGiveTheNewerPointNotNaN) {
    Path p;
    p.emplace_back(Vector3(0, 0, 0), Math::Identity());
    p.emplace_back(Vector3(0, 0, 1), Math::AngleAxis(90, engine::kUp));
    p.emplace_back(Vector3(0, 0, 1), Math::AngleAxis(90, engine::kUp));
    for (float d : {0.0f, 0.5f}) {
        const auto pose = WagonController::PoseBehindOnPath(p, d);
        ASSERT_TRUE(pose.found);
        EXPECT_TRUE(Finite(pose.position));
        EXPECT_TRUE(Finite(pose.rotation));
        EXPECT_TRUE(Near(pose.position, {0, 0, 1 - d}));
    }
}

// Drives a single wagon by calling its methods directly and not by running engine frames, so a
// test decides exactly which leader pose each update sees.
class WagonFollowing : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        leader_ = GameObject::Create("Leader");
        GameObject* go = GameObject::Create("Wagon");
        wagon_ = go->AddComponent<WagonController>();
    }
    // One physics step of the wagon with the leader at the given pose.
    void StepWith(const Vector3& position, const Quaternion& rotation) {
        // The leader moves before the update, so the wagon records and follows the pose of this
        // same step.
        leader_->transform()->SetPositionAndRotation(position, rotation);
        wagon_->FixedUpdate();
    }
    Vector3 WagonPos() const { return wagon_->transform()->Position(); }

    GameObject* leader_ = nullptr;
    WagonController* wagon_ = nullptr;
};

// With the leader at x = 2 facing +x and a spacing of 1.5, the seed runs from x = 0.5 to x = 2,
// oldest point first. The wagon is parked far away at 9, 9, 9 so that any placement by Start would
// show.
TEST_F(WagonFollowing, FirstFrameSeedsAStraightPathBehindTheLeaderWithoutMovingTheWagon) {
    leader_->transform()->SetPositionAndRotation({2, 0, 5}, Math::AngleAxis(90, engine::kUp));  // facing +x
    wagon_->transform()->SetPosition({9, 9, 9});
    wagon_->targetToFollow = leader_->transform();
    wagon_->followSpacing = 1.5f;
    wagon_->Start();

    ASSERT_EQ(wagon_->historyBuffer.size(), 2u);
    EXPECT_TRUE(Near(wagon_->historyBuffer[0].position, {0.5f, 0, 5}));
    EXPECT_TRUE(Near(wagon_->historyBuffer[1].position, {2, 0, 5}));
    ASSERT_EQ(wagon_->ownPositionHistory.size(), 1u);
    EXPECT_TRUE(Near(WagonPos(), {9, 9, 9}));

    // A history already seeded is left alone.
    wagon_->InitHistory({7, 0, 7}, Math::Identity(), {8, 0, 7}, Math::Identity());
    wagon_->Start();
    EXPECT_TRUE(Near(wagon_->historyBuffer[0].position, {7, 0, 7}));
}

TEST_F(WagonFollowing, KeepsItsSpacingAlongTheLeadersPathThroughACurve) {
    // The leader drives 3 units up +z, a quarter circle of radius 2 to the right, then 3 units along +x, at
    // 0.1 per step. The wagon must stay on that path, `spacing` from the leader in a straight line: on the
    // straights that is `spacing` along the path, in the curve a little more.
    const float spacing = 1.3f;
    wagon_->targetToFollow = leader_->transform();
    wagon_->followSpacing = spacing;
    wagon_->transform()->SetPosition({0, 0, -spacing});
    leader_->transform()->SetPosition({0, 0, 0});
    wagon_->InitHistory({0, 0, -spacing}, Math::Identity(), {0, 0, 0}, Math::Identity());

    const float arc = Math::Pi;  // quarter circle, radius 2
    const float total = 3.0f + arc + 3.0f;
    auto poseAt = [&](float s, Vector3& at, Vector3& heading) {
        if (s <= 3.0f) {
            at = {0, 0, s};
            heading = {0, 0, 1};
        } else if (s <= 3.0f + arc) {
            const float a = (s - 3.0f) / 2.0f;  // radians turned
            at = {2.0f - 2.0f * std::cos(a), 0, 3.0f + 2.0f * std::sin(a)};
            heading = {std::sin(a), 0, std::cos(a)};
        } else {
            at = {2.0f + (s - 3.0f - arc), 0, 5.0f};
            heading = {1, 0, 0};
        }
    };
    // Inverse: the path length at a point on the path (by nearest sample).
    auto lengthAt = [&](const Vector3& p) {
        float best = 1e9f, bestS = 0;
        for (float s = -spacing; s <= total; s += 0.001f) {
            Vector3 at, heading;
            if (s < 0) {
                at = {0, 0, s};
            } else {
                poseAt(s, at, heading);
            }
            const float d = Math::Distance(at, p);
            if (d < best) {
                best = d;
                bestS = s;
            }
        }
        return std::pair{bestS, best};
    };

    for (float s = 0.1f; s <= total; s += 0.1f) {
        Vector3 at, heading;
        poseAt(s, at, heading);
        StepWith(at, Math::LookRotation(heading));
        const auto [wagonS, offPath] = lengthAt(WagonPos());
        SCOPED_TRACE(s);
        // Points are recorded at least 0.05 apart, so chords cut the curve by a hair.
        EXPECT_LT(offPath, 0.01f);
        EXPECT_NEAR(Math::Distance(at, WagonPos()), spacing, 0.02f);
        EXPECT_GE(s - wagonS, spacing - 0.02f);
        EXPECT_LE(s - wagonS, spacing + 0.05f);  // the chord of radius 2 falls short of the arc by 0.024
    }
    // The wagon ends facing the way the leader drove at its spot.
    EXPECT_TRUE(Near(Facing(wagon_->transform()->Rotation()), {1, 0, 0}, 1e-3f));
}

TEST_F(WagonFollowing, ALeaderAtRestAddsNothingAndTheWagonHoldsItsPose) {
    wagon_->targetToFollow = leader_->transform();
    wagon_->followSpacing = 1.0f;
    wagon_->InitHistory({0, 0, -1}, Math::Identity(), {0, 0, 0}, Math::Identity());
    // The first step places the wagon, and the leader stands on the newest seeded point, so its
    // move is zero. Pose and point count are taken after this step, and the ten repeats must leave
    // both as they are.
    StepWith({0, 0, 0}, Math::Identity());
    const Vector3 first = WagonPos();
    const size_t points = wagon_->historyBuffer.size();
    for (int i = 0; i < 10; ++i) StepWith({0, 0, 0}, Math::Identity());
    EXPECT_EQ(wagon_->historyBuffer.size(), points);
    EXPECT_TRUE(Near(WagonPos(), first, 1e-6f));
    EXPECT_TRUE(Near(first, {0, 0, -1}));
}

// The seed is about 0.8 long. With the leader at z = 0.1 the path reaches 0.9, still under the
// spacing of 1.0, so the wagon must keep its pose and not jump to the oldest point. At z = 0.3 it
// reaches 1.1 and the wagon moves about 0.1 along it.
TEST_F(WagonFollowing, AShortSeededPathHoldsTheWagonUntilTheLeaderHasDrivenFarEnough) {
    // Placed along a curve: the straight gap (0.8) is shorter than the spacing (1.0).
    wagon_->transform()->SetPosition({0.6f, 0, -0.53f});
    wagon_->targetToFollow = leader_->transform();
    wagon_->followSpacing = 1.0f;
    wagon_->InitHistory({0.6f, 0, -0.53f}, Math::Identity(), {0, 0, 0}, Math::Identity());
    StepWith({0, 0, 0}, Math::Identity());
    EXPECT_TRUE(Near(WagonPos(), {0.6f, 0, -0.53f}));
    StepWith({0, 0, 0.1f}, Math::Identity());
    EXPECT_TRUE(Near(WagonPos(), {0.6f, 0, -0.53f}));
    StepWith({0, 0, 0.3f}, Math::Identity());  // 0.3 + 0.8 covers the spacing now
    EXPECT_FALSE(Near(WagonPos(), {0.6f, 0, -0.53f}));
}

TEST_F(WagonFollowing, ALostLeaderLeavesTheWagonWhereItIs) {
    wagon_->targetToFollow = leader_->transform();
    wagon_->followSpacing = 1.0f;
    wagon_->InitHistory({0, 0, -1}, Math::Identity(), {0, 0, 0}, Math::Identity());
    for (int i = 1; i <= 20; ++i) StepWith({0, 0, 0.1f * static_cast<float>(i)}, Math::Identity());
    const Vector3 stopped = WagonPos();
    // The test leaves targetToFollow as it is, so the controller has to cope with the loss by
    // itself. By now the leader has driven to z = 2.
    engine::DestroyImmediate(leader_);
    leader_ = nullptr;
    wagon_->FixedUpdate();  // records the pose of its last placement
    // Counted after one more update, because a wagon enters its own placement in its history on
    // the following update; counting earlier would make that late entry look like growth.
    const size_t own = wagon_->ownPositionHistory.size();
    for (int i = 0; i < 5; ++i) wagon_->FixedUpdate();
    EXPECT_TRUE(Near(WagonPos(), stopped, 1e-6f));
    EXPECT_EQ(wagon_->ownPositionHistory.size(), own);
}

// Zero spacing is valid and puts the wagon on the newest point, even though the seed has zero
// length. A spacing of -2 behaves like zero and does not push the wagon ahead of the leader, so it
// ends at z = 0.8.
TEST_F(WagonFollowing, SpacingZeroSitsOnTheNewestPointAndANegativeOneIsClampedWithOneWarning) {
    wagon_->targetToFollow = leader_->transform();
    wagon_->followSpacing = 0.0f;
    wagon_->InitHistory({0, 0, 0}, Math::Identity(), {0, 0, 0}, Math::Identity());  // coincident seed
    StepWith({0, 0, 0.5f}, Math::Identity());
    EXPECT_TRUE(Near(WagonPos(), {0, 0, 0.5f}));

    engine::LogCapture log;
    wagon_->followSpacing = -2.0f;
    for (int i = 0; i < 3; ++i) StepWith({0, 0, 0.6f + 0.1f * static_cast<float>(i)}, Math::Identity());
    EXPECT_TRUE(Finite(WagonPos()));
    EXPECT_TRUE(Near(WagonPos(), {0, 0, 0.8f}));
    // Three updates run with the bad value but one message is expected, so the warning must not
    // repeat on every physics step.
    EXPECT_EQ(log.CountContaining("[WagonController] followSpacing"), 1);
}

// A step of 0.06 is just above the recording minimum of 0.05, so the path grows on every move and
// 12500 steps carry it past the limit of 11000 points.
TEST_F(WagonFollowing, LongRunsKeepEveryPathTrimmedAndThePlacementUnchanged) {
    // A chain of three wagons behind a leader driving 0.06 per step for 12500 steps.
    std::vector<WagonController*> cars{wagon_};
    for (int i = 0; i < 2; ++i) cars.push_back(GameObject::Create("Wagon")->AddComponent<WagonController>());
    engine::Transform* ahead = leader_->transform();
    // Links the chain: the first wagon follows the leader and each later one follows the wagon
    // before it.
    for (WagonController* car : cars) {
        car->targetToFollow = ahead;
        car->followSpacing = 0.9f;
        ahead = car->transform();
    }
    const float step = 0.06f;
    for (int i = 1; i <= 12500; ++i) {
        leader_->transform()->SetPosition({0, 0, step * static_cast<float>(i)});
        // Updates run from front to back, so each car follows something already placed for this
        // step. One step is 0.06, so lagging by a step would exceed the 0.01 tolerance checked at
        // the end.
        for (WagonController* car : cars) {
            // Size and index are read before the update, because trimming changes both within the
            // call.
            const auto before = car->historyBuffer.size();
            const int index = car->currentPathIndex;
            car->FixedUpdate();
            ASSERT_LE(car->historyBuffer.size(), 11000u);
            ASSERT_LE(car->ownPositionHistory.size(), 11000u);
            if (before == 11000 && car->historyBuffer.size() == 10001) {
                // Trimmed this step: the index followed the kept points.
                EXPECT_EQ(car->currentPathIndex, std::min(index - 1000 + 1, 10000));
            }
        }
    }
    const float leaderZ = step * 12500.0f;
    for (size_t k = 0; k < cars.size(); ++k) {
        SCOPED_TRACE(k);
        // The leader ends at z = 750, so the cars belong at about 749.1, 748.2 and 747.3. An error
        // in one car's placement would carry over to those behind it.
        EXPECT_NEAR(cars[k]->transform()->Position().z, leaderZ - 0.9f * static_cast<float>(k + 1), 1e-2f);
        EXPECT_GT(cars[k]->historyBuffer.size(), 10000u);
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
