// Collection: the moving locomotive passing a side triggers it, the side's passengers fly over in batches and
// count, wagons come every few deliveries over all zones, the goal-completing pickup holds the train and
// always lets it go, and nothing is taken or counted once the train has crashed.
#include "GameObjectPool.h"
#include "PassengerTestWorld.h"
#include "engine/core/Time.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::passengertest {
namespace {

class PassengerCollection : public PassengerWorld {
protected:
    // A straight track along +Z at x = 0, the locomotive at its start, and a 2 x 2 zone left of it around
    // z = 10, so that only its Right side has rails beside it.
    PassengerSpawnerZone* TrackAndZone(int spawnCount, float zoneZ = 10.0f, bool stopperAtStart = false) {
        if (stopperAtStart) Piece("Start", {0, 0, 0}, Rails::RailType::Stopper);
        Line("T", 0.0f, stopperAtStart ? 0.5f : 0.0f, 40.0f);
        train_ = LocoWithWagons();
        SpawnerZoneConfig config;
        config.spawnCount = spawnCount;
        config.minDistanceFromRails = 0.5f;
        config.minDistanceFromPassengers = 0.2f;
        return Zone({-1.5f, 0, zoneZ}, {2, 2}, config);
    }
    TrainController* train_ = nullptr;
};

TEST_F(PassengerCollection, APassingTrainCollectsTheSideAndEveryDeliveryCounts) {
    LevelManager* flow = Flow(20, 3);
    PassengerSpawnerZone* zone = TrackAndZone(7);
    ASSERT_EQ(zone->EligibleSides(), std::vector<Side>{Side::Right});
    int events = 0;
    engine::Subscription<int, int> added(LevelManager::OnPassengerAddedEvent, [&](int, int) { ++events; });
    bool sawBatch = false;
    for (int frame = 0; frame < 20 * 60 && !zone->ActivePassengers().empty(); ++frame) {
        Frames(1);
        if (InFlight(zone) > 0 && InFlight(zone) <= 2 && Waiting(zone) > 0) sawBatch = true;
    }
    EXPECT_TRUE(zone->IsSideTriggered(Side::Right));
    EXPECT_TRUE(zone->ActivePassengers().empty());
    EXPECT_TRUE(sawBatch);  // 7 leave two at a time (2 / 8 x 7 = 1.75)
    EXPECT_EQ(flow->CurrentPassengers(), 7);
    EXPECT_EQ(events, 7);
    EXPECT_EQ(PassengerSpawnerZone::GlobalPassengersDeliveredCount(), 7);
    EXPECT_EQ(train_->TrainSegments().size(), 3u);  // wagons at the 3rd and 6th delivery
    EXPECT_FALSE(TrainProbe(train_).IsPausedForGoalPickup());
}

TEST_F(PassengerCollection, WagonsCountDeliveriesOfAllZonesTogether) {
    LevelManager* flow = Flow(30, 4);
    TrackAndZone(3, 8.0f);
    SpawnerZoneConfig config;
    config.spawnCount = 3;
    config.minDistanceFromRails = 0.5f;
    Zone({1.5f, 0, 16.0f}, {2, 2}, config);  // right of the track: its Left side
    RunFor(20.0);
    EXPECT_EQ(flow->CurrentPassengers(), 6);
    EXPECT_EQ(train_->TrainSegments().size(), 2u);  // one wagon at the 4th delivery, over both zones
}

TEST_F(PassengerCollection, AStandingTrainInTheBandTriggersNothing) {
    Flow(20);
    PassengerSpawnerZone* zone = TrackAndZone(4, 0.5f, true);  // the train waits on the stopper beside the zone
    RunFor(3.0);
    ASSERT_TRUE(train_->IsWaitingAtStopper());
    EXPECT_FALSE(zone->IsSideTriggered(Side::Right));
    EXPECT_EQ(Waiting(zone), 4);
}

TEST_F(PassengerCollection, OnAGoldRailLevelPassengersWanderButNeverLeave) {
    LevelManager* flow = Flow(20, 3, true);
    PassengerSpawnerZone* zone = TrackAndZone(4);
    EXPECT_TRUE(zone->IsGoldRailLevel());
    RunFor(15.0);
    EXPECT_FALSE(zone->IsSideTriggered(Side::Right));
    EXPECT_EQ(Waiting(zone), 4);
    EXPECT_EQ(flow->CurrentPassengers(), 0);
}

TEST_F(PassengerCollection, TheGoalCompletingSideHoldsTheTrainUntilItsPassengersWinTheLevel) {
    struct Case {
        int goal, spawn;
        bool holds;
    };
    for (Case c : {Case{3, 3, true}, Case{3, 5, true}, Case{4, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "goal " << c.goal << ", " << c.spawn << " waiting");
        TearDown();
        SetUp();
        LevelManager* flow = Flow(c.goal);
        PassengerSpawnerZone* zone = TrackAndZone(c.spawn);
        int victories = 0;
        engine::Subscription<bool> won(LevelManager::OnLevelVictoryEvent, [&](bool) { ++victories; });
        bool held = false;
        for (int frame = 0; frame < 15 * 60 && !zone->IsSideTriggered(Side::Right); ++frame) Frames(1);
        ASSERT_TRUE(zone->IsSideTriggered(Side::Right));
        held = TrainProbe(train_).IsPausedForGoalPickup();
        EXPECT_EQ(held, c.holds);
        RunFor(8.0);
        EXPECT_EQ(flow->CurrentPassengers(), std::min(c.goal, c.spawn));
        EXPECT_EQ(victories, c.goal <= c.spawn ? 1 : 0);
    }
}

// The passengers that were to complete the goal are lost on their way: the train is let go, not left standing.
TEST_F(PassengerCollection, AHeldTrainIsReleasedWhenItsGoalPassengersCanNoLongerArrive) {
    LevelManager* flow = Flow(4);
    PassengerSpawnerZone* zone = TrackAndZone(4);
    for (int frame = 0; frame < 15 * 60 && !zone->IsSideTriggered(Side::Right); ++frame) Frames(1);
    ASSERT_TRUE(TrainProbe(train_).IsPausedForGoalPickup());
    // Two of them vanish (taken off the field by something else).
    int removed = 0;
    for (const auto& ap : zone->ActivePassengers()) {
        if (!ap.isCollected && removed < 2 && ap.instance) {
            engine::Destroy(ap.instance.Get());
            ++removed;
        }
    }
    RunFor(3.0);
    EXPECT_EQ(flow->CurrentPassengers(), 2);
    EXPECT_FALSE(TrainProbe(train_).IsPausedForGoalPickup());
    RunFor(1.0);
    EXPECT_TRUE(train_->HasStartedMoving());
}

TEST_F(PassengerCollection, AfterACrashNothingIsLaunchedAndPassengersInFlightGoBackUncounted) {
    LevelManager* flow = Flow(20);
    PassengerSpawnerZone* zone = TrackAndZone(8);
    for (int frame = 0; frame < 15 * 60 && InFlight(zone) == 0; ++frame) Frames(1);
    ASSERT_GT(InFlight(zone), 0);
    const int counted = flow->CurrentPassengers();
    train_->TriggerCrashSequence();
    Frames(1);
    EXPECT_EQ(InFlight(zone), 0);
    RunFor(5.0);
    EXPECT_EQ(flow->CurrentPassengers(), counted);
    EXPECT_EQ(zone->GetRemainingPassengerCount(), Waiting(zone));
    EXPECT_GT(Waiting(zone), 0);
    EXPECT_EQ(InFlight(zone), 0);
}

// They are not lost: each lands back on the ground of its side, full size, and a continue's snapshot counts it.
TEST_F(PassengerCollection, PassengersInFlightAtACrashWaitAgainOnTheirSide) {
    LevelManager* flow = Flow(20);
    PassengerSpawnerZone* zone = TrackAndZone(8);
    for (int frame = 0; frame < 15 * 60 && InFlight(zone) < 2; ++frame) Frames(1);
    ASSERT_GE(InFlight(zone), 2);
    const int counted = flow->CurrentPassengers();
    train_->TriggerCrashSequence();
    Frames(1);
    EXPECT_EQ(Waiting(zone), 8 - counted);
    EXPECT_EQ(zone->GetRemainingPassengersBySide(), (PassengerSpawnerZone::SideCounts{0, 8 - counted, 0, 0}));
    for (const auto& ap : zone->ActivePassengers()) {
        const engine::Transform* t = ap.instance->transform();
        EXPECT_TRUE(ap.instance->ActiveSelf());
        EXPECT_NEAR(t->Position().y, 0.0f, 0.2f);  // on the ground, not left in the air
        EXPECT_NEAR(t->LocalScale().x, ap.baseScale.x, 0.15f);  // full size, give or take a hop's squash
        EXPECT_LT(t->Position().x, -0.4f);  // inside the zone, left of the track
    }
    RunFor(3.0);
    EXPECT_EQ(Waiting(zone), 8 - counted);
    EXPECT_EQ(flow->CurrentPassengers(), counted);
}

TEST_F(PassengerCollection, AFlightWhoseCarIsGoneReturnsToThePoolUncounted) {
    LevelManager* flow = Flow(20);
    PassengerSpawnerZone* zone = TrackAndZone(4);
    for (int frame = 0; frame < 15 * 60 && InFlight(zone) == 0; ++frame) Frames(1);
    ASSERT_GT(InFlight(zone), 0);
    const int counted = flow->CurrentPassengers();
    engine::GameObject* flying = nullptr;
    for (const auto& ap : zone->ActivePassengers()) {
        if (ap.isCollected) flying = ap.instance.Get();
    }
    engine::DestroyImmediate(train_->gameObject());
    Frames(1);
    EXPECT_EQ(InFlight(zone), 0);
    ASSERT_NE(flying, nullptr);
    EXPECT_FALSE(flying->ActiveSelf());  // pooled, for the next zone to reuse
    EXPECT_EQ(flow->CurrentPassengers(), counted);
}

}  // namespace
}  // namespace Velmor::Quenderholt::passengertest
