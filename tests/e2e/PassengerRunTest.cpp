// Passenger and Gold Rail runs in the real game scene, steered by choice tables at the stoppers: a level is
// won once and unlocks the next, a Gold Rail level is won by coins alone and pays what it collected, and a
// train that meets its own tail or another train loses once with nothing delivered after the crash.
#include <algorithm>

#include "CoinsSpawner.h"
#include "LevelPlay.h"
#include "PassengerSpawnerZone.h"
#include "TrainSensor.h"
#include "engine/assets/AssetDatabase.h"

namespace Velmor::Quenderholt::e2e {
namespace {

constexpr double kPlayerTime = 90.0;  // seconds a player would need, at most, for these small levels

class PassengerRun : public LevelPlay {};

TEST_F(PassengerRun, APassengerLevelIsWonThroughItsPathChoicesOnceAndUnlocksTheNext) {
    const int level = AddFixtureLevel("Fixture_Passengers");
    ASSERT_GE(level, 0);
    const PlayResult r = PlayLevel(level, "F", kPlayerTime);
    EXPECT_EQ(r.victories, 1);
    EXPECT_FALSE(r.victoryWasGoldRail);
    EXPECT_EQ(r.defeats, 0);
    EXPECT_GE(r.choicesTaken, 1);
    EXPECT_EQ(r.passengers, r.goal);
    EXPECT_EQ(r.goal, 14);
    // Every delivery counted once, every second one added a wagon.
    EXPECT_EQ(r.passengerEvents, 14);
    EXPECT_EQ(r.wagons, 7);
    EXPECT_EQ(r.unlockedLevel, level + 1);
    EXPECT_GT(r.victoryFrame, r.goalReachedFrame);
    std::printf("[ PassengerRun ] Fixture_Passengers won by 'F' in %d frames\n", r.victoryFrame);
}

TEST_F(PassengerRun, WithoutAChoiceAtTheFirstStopperThePassengerLevelIsNotWon) {
    const int level = AddFixtureLevel("Fixture_Passengers");
    ASSERT_GE(level, 0);
    const PlayResult r = PlayLevel(level, "", 30.0);
    EXPECT_EQ(r.victories, 0);
    EXPECT_LT(r.passengers, r.goal);
    EXPECT_TRUE(Train()->IsWaitingAtStopper());
    EXPECT_EQ(r.unlockedLevel, 0);
}

TEST_F(PassengerRun, AGoldRailLevelIsWonByCoinsAloneAndPaysTheCoinsCollected) {
    const int level = AddFixtureLevel("Fixture_GoldRail");
    ASSERT_GE(level, 0);
    int coinFill = 0;
    int zonesWithPassengers = 0;
    bool counted = false;
    const PlayResult r = PlayLevel(level, "F", kPlayerTime, true, 3.0, [&] {
        if (counted) return;
        counted = true;
        for (CoinsSpawner* c : engine::FindObjectsOfType<CoinsSpawner>()) coinFill += c->fillAmount;
        for (PassengerSpawnerZone* z : engine::FindObjectsOfType<PassengerSpawnerZone>())
            zonesWithPassengers += z->GetRemainingPassengerCount() > 0 ? 1 : 0;
    });
    EXPECT_EQ(zonesWithPassengers, 0);
    // The coins on the grid leave some slack over the goal.
    EXPECT_EQ(coinFill, 8);
    EXPECT_EQ(r.goal, 6);
    EXPECT_EQ(r.victories, 1);
    EXPECT_TRUE(r.victoryWasGoldRail);
    EXPECT_EQ(r.defeats, 0);
    EXPECT_EQ(r.passengers, r.goal);
    // What the win screen pays: the fill of every coin that reached the train, the goal-completing one included.
    EXPECT_EQ(r.coinsCollected, 6);
    EXPECT_EQ(r.wagons, 3);  // a gold wagon every second coin
    EXPECT_EQ(r.unlockedLevel, level + 1);
    std::printf("[ PassengerRun ] Fixture_GoldRail won by 'F' in %d frames\n", r.victoryFrame);
}

// A losing table per kind: the passenger level's train grows long on one loop and meets its own tail; the Gold
// Rail level's train meets a parked train. Defeat comes once, nothing counts after the crash.
TEST_F(PassengerRun, MeetingTheOwnTailLosesOnceAndNothingIsDeliveredAfterTheCrash) {
    const int level = AddFixtureLevel("Fixture_LongTrain");
    ASSERT_GE(level, 0);
    const PlayResult r = PlayLevel(level, "F", 120.0, true, 4.0);
    ASSERT_GE(r.crashFrame, 0) << "never met its tail; " << r.passengers << " of " << r.goal;
    EXPECT_EQ(r.defeats, 1);
    EXPECT_EQ(r.victories, 0);
    EXPECT_NEAR(r.defeatFrame - r.crashFrame, 90, 2);
    EXPECT_EQ(r.passengerEventsAfterCrash, 0);
    EXPECT_EQ(r.passengers, r.passengersAtCrash);
    EXPECT_LT(r.passengers, r.goal);
    EXPECT_EQ(r.unlockedLevel, 0);
    // The passengers left are still in their zones for a continue, none of them on its way to the wreck.
    for (PassengerSpawnerZone* z : engine::FindObjectsOfType<PassengerSpawnerZone>()) {
        for (const auto& ap : z->ActivePassengers()) EXPECT_FALSE(ap.isCollected && ap.instance && ap.instance->ActiveSelf());
    }
}

// A locomotive left standing on the track, with its own controller and sensors switched off.
void ParkTrainAt(const engine::Vector3& at, float yawDegrees) {
    engine::GameObject* loco = engine::Instantiate(engine::AssetDatabase::FindTemplate("Locomotive"), at,
                                                   engine::Math::AngleAxis(yawDegrees, engine::kUp));
    ASSERT_NE(loco, nullptr);
    loco->SetTag("Train");
    for (TrainSensor* s : loco->GetComponentsInChildren<TrainSensor>(true)) engine::DestroyImmediate(s->gameObject());
    if (auto* controller = loco->GetComponent<TrainController>()) controller->SetEnabled(false);
}

TEST_F(PassengerRun, MeetingAnotherTrainOnAGoldRailLevelLosesOnceAndNoCoinCountsAfterTheCrash) {
    const int level = AddFixtureLevel("Fixture_GoldRail");
    ASSERT_GE(level, 0);
    bool parked = false;
    int coinsAtCrash = -1;
    const PlayResult r = PlayLevel(level, "F", 60.0, true, 4.0, [&] {
        if (!parked) {
            parked = true;
            // On the far side of the upper loop, which the forward choice drives round.
            ParkTrainAt({9.5f, 0.0f, 7.5f}, 0.0f);
        }
        if (Train()->IsCrashed() && coinsAtCrash < 0) coinsAtCrash = Train()->coinsCollectedThisLevel;
    });
    ASSERT_GE(r.crashFrame, 0) << "never met the parked train";
    EXPECT_EQ(r.defeats, 1);
    EXPECT_EQ(r.victories, 0);
    EXPECT_EQ(r.passengerEventsAfterCrash, 0);
    EXPECT_EQ(r.passengers, r.passengersAtCrash);
    EXPECT_EQ(r.coinsCollected, coinsAtCrash);
    EXPECT_LT(r.passengers, r.goal);
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
