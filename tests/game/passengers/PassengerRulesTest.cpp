// Rules of waiting and delivery that the shipped levels never show on their own: walk targets keep clear of
// the rails, the delivery vibration keeps its gap per zone, a wagon comes at every delivery when 0 or 1 are
// asked per wagon, two sides triggered in one frame both launch in it, and a coin caught in its entrance jump
// flies on from the scale the jump had reached.
#include <cmath>
#include <memory>

#include <optional>

#include "PassengerTestWorld.h"
#include "TrainNose.h"
#include "game/RecordingPhone.h"

namespace Velmor::Quenderholt::passengertest {
namespace {

class PassengerRules : public PassengerWorld {
protected:
    void SetUp() override {
        PassengerWorld::SetUp();
        phone_.emplace();
    }
    void TearDown() override {
        phone_.reset();
        PassengerWorld::TearDown();
    }
    int Vibrations() const { return phone_->Vibrations(); }

    // A straight track along +Z at x = 0 with the locomotive at its start.
    void Track() {
        Line("T", 0.0f, 0.0f, 40.0f);
        train_ = LocoWithWagons();
    }
    // A 2 x 2 zone beside the track at z = 10 (left of it when x < 0, facing it with one side), whose
    // passengers leave one at a time every `stagger` seconds.
    PassengerSpawnerZone* ZoneBesideTrack(float x, int passengers, float stagger) {
        SpawnerZoneConfig config;
        config.spawnCount = passengers;
        config.baselineBatchCount = 1.0f;
        config.baselinePopulation = static_cast<float>(passengers);
        config.collectionStaggerDelay = stagger;
        config.minDistanceFromRails = 0.5f;
        config.minDistanceFromPassengers = 0.2f;
        return Zone({x, 0, 10.0f}, {2, 2}, config);
    }
    TrainController* train_ = nullptr;
    std::optional<testing_phone::RecordingPhone> phone_;
};

TEST_F(PassengerRules, WalkTargetsKeepTheirClearanceFromTheRails) {
    // A rail in the middle of the zone, well inside the wander radius of every passenger.
    Piece("Middle", {0, 0, 0});
    SpawnerZoneConfig config;
    config.spawnCount = 6;
    config.minDistanceFromRails = 1.2f;
    config.minDistanceFromPassengers = 0.3f;
    config.wanderRadius = 3.0f;
    config.minWaitTime = 0.05f;
    config.maxWaitTime = 0.1f;
    PassengerSpawnerZone* zone = Zone({0, 0, 0}, {6, 6}, config);
    zone->separationRadius = 0.0f;  // only the rail turns targets down
    ASSERT_EQ(zone->ActivePassengers().size(), 6u);
    int walks = 0;
    std::vector<engine::Vector3> last(6, engine::Vector3(1e9f));
    for (int frame = 0; frame < 30 * 60; ++frame) {
        Frames(1);
        for (size_t i = 0; i < 6; ++i) {
            const auto& ap = zone->ActivePassengers()[i];
            if (!ap.isMoving || ap.currentTargetPos == last[i]) continue;
            last[i] = ap.currentTargetPos;
            ++walks;
            ASSERT_GE(glm::distance(ap.currentTargetPos, engine::Vector3(0.0f)), 1.2f - 1e-4f)
                << "target " << ap.currentTargetPos.x << ", " << ap.currentTargetPos.z;
        }
    }
    EXPECT_GT(walks, 100);
}

// Six passengers leave one by one and land as far apart as they left; two zones facing each other across the
// track deliver in the same frames.
TEST_F(PassengerRules, DeliveriesCloserThanATwentiethOfASecondInOneZoneVibrateOnce) {
    struct Case {
        const char* what;
        float stagger;
        bool twoZones;
        int vibrations;
    };
    for (Case c : {Case{"every 2 frames (0.033 s): every other one", 0.03f, false, 3},
                   Case{"every 6 frames (0.1 s): each one", 0.1f, false, 6},
                   Case{"two zones in the same frames: each zone its own", 0.03f, true, 6}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        LevelManager* flow = Flow(50);
        Track();
        ZoneBesideTrack(-1.5f, 6, c.stagger);
        if (c.twoZones) ZoneBesideTrack(1.5f, 6, c.stagger);
        RunFor(10.0);
        ASSERT_EQ(flow->CurrentPassengers(), c.twoZones ? 12 : 6);
        EXPECT_EQ(Vibrations(), c.vibrations);
    }
}

TEST_F(PassengerRules, ZeroOrOnePassengerPerWagonAddsAWagonAtEveryDelivery) {
    for (int perWagon : {0, 1}) {
        SCOPED_TRACE(perWagon);
        TearDown();
        SetUp();
        LevelManager* flow = Flow(50);
        flow->passengersPerWagon = perWagon;
        Track();
        ZoneBesideTrack(-1.5f, 4, 0.22f);
        RunFor(10.0);
        ASSERT_EQ(flow->CurrentPassengers(), 4);
        EXPECT_EQ(train_->TrainSegments().size(), 5u);
    }
}

TEST_F(PassengerRules, TwoSidesTriggeredInOneFrameBothLaunchInIt) {
    Flow(50);
    Track();
    // A zone behind and left of the start: one rail in its Right band, one in its Top band, both within the
    // trigger radius of the locomotive where it starts.
    Piece("InRightBand", {0, 0, -1.0f});
    Piece("InTopBand", {-1.0f, 0, 0});
    SpawnerZoneConfig config;
    config.spawnCount = 4;
    config.minDistanceFromRails = 0.3f;
    PassengerSpawnerZone* zone = Zone({-1.5f, 0, -1.5f}, {2, 2}, config);
    ASSERT_EQ(zone->EligibleSides(), (std::vector<Side>{Side::Right, Side::Top}));
    for (int frame = 0; frame < 120 && !zone->IsSideTriggered(Side::Right) && !zone->IsSideTriggered(Side::Top); ++frame) Frames(1);
    ASSERT_TRUE(zone->IsSideTriggered(Side::Right));
    ASSERT_TRUE(zone->IsSideTriggered(Side::Top));
    int right = 0, top = 0;
    for (const auto& ap : zone->ActivePassengers()) {
        if (!ap.isCollected) continue;
        (ap.assignedSide == Side::Right ? right : top) += 1;
    }
    EXPECT_EQ(right, 1);  // a batch of one (2 / 8 x 4) from each side
    EXPECT_EQ(top, 1);
}

TEST_F(PassengerRules, ACoinCaughtInItsEntranceJumpFliesOnFromItsPartialScale) {
    LevelManager* flow = Flow(10, 3, true);
    Track();
    RunFor(1.5);
    ASSERT_TRUE(train_->HasStartedMoving());
    const TrainNose* nose = train_->GetComponentInChildren<TrainNose>(true);
    ASSERT_NE(nose, nullptr);
    // Out of the nose's reach while it pops in, then caught half way through the jump.
    CoinsSpawner* coin = Coin(nose->transform()->Position() + engine::Vector3(0, 0, 0.3f));
    auto* sphere = coin->GetComponent<engine::SphereCollider>();
    sphere->SetRadius(8.0f);  // the sphere scales with the coin, and the jump lifts it well above the nose
    sphere->SetEnabled(false);
    Frames(5);
    sphere->SetEnabled(true);
    for (int frame = 0; frame < 10 && !coin->IsCollected(); ++frame) Frames(1);
    ASSERT_TRUE(coin->IsCollected());
    // From the scale the jump had reached, the coin only shrinks (5 a second along its scale vector) until it
    // reaches the train: the jump neither grows it on nor throws it upwards.
    float previous = coin->transform()->LocalScale().x;
    EXPECT_GT(previous, 0.2f);
    EXPECT_LT(previous, 0.5f);
    const float shrinkPerFrame = 5.0f / 60.0f / std::sqrt(3.0f);
    int flightFrames = 0;
    while (flightFrames < 60) {
        Frames(1);
        if (engine::FindObjectsOfType<CoinsSpawner>().empty()) break;
        ++flightFrames;
        const float now = coin->transform()->LocalScale().x;
        EXPECT_NEAR(now, std::max(0.0f, previous - shrinkPerFrame), 1e-4f) << "flight frame " << flightFrames;
        previous = now;
    }
    EXPECT_GE(flightFrames, 2);
    EXPECT_EQ(flow->CurrentPassengers(), 1);
}

}  // namespace
}  // namespace Velmor::Quenderholt::passengertest
