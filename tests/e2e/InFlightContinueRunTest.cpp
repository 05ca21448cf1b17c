// A continue after a crash on a level with passenger zones: the passengers flying to the train when it crashed
// wait again on their side, so the continued run still holds every passenger the level started with.
#include "LevelPlay.h"
#include "PassengerSpawnerZone.h"

namespace Velmor::Quenderholt::e2e {
namespace {

class InFlightContinueRun : public LevelPlay {
protected:
    static int RemainingInZones() {
        int n = 0;
        for (PassengerSpawnerZone* z : engine::FindObjectsOfType<PassengerSpawnerZone>()) n += z->GetRemainingPassengerCount();
        return n;
    }
    static int InFlight() {
        int n = 0;
        for (PassengerSpawnerZone* z : engine::FindObjectsOfType<PassengerSpawnerZone>()) {
            for (const auto& ap : z->ActivePassengers()) n += ap.isCollected ? 1 : 0;
        }
        return n;
    }
};

// Level_08 holds 44 passengers for a goal of 40: every passenger lost to a crash would make it unwinnable.
TEST_F(InFlightContinueRun, PassengersInFlightAtTheCrashAreRebuiltByTheContinue) {
    const int level = LevelIndex("Level_08");
    ASSERT_GE(level, 0);
    int population = -1, flyingAtCrash = 0;
    const PlayResult r = PlayLevel(level, "FRFFRFLFFF", 70.0, false, 0.5, [&] {
        if (population < 0) population = RemainingInZones();
        TrainController* train = Train();
        if (!train || train->IsCrashed() || InFlight() < 2) return;
        flyingAtCrash = InFlight();
        train->TriggerCrashSequence();
    });
    ASSERT_EQ(r.defeats, 1);
    ASSERT_GE(flyingAtCrash, 2);
    LevelManager* flow = LevelManager::Instance();
    const int kept = flow->CurrentPassengers();
    EXPECT_EQ(InFlight(), 0);
    EXPECT_EQ(kept + RemainingInZones(), population);

    flow->RestartLevelWithSavedPassengers();
    RunFor(3.0);
    ASSERT_NE(engine::FindObjectOfType<TrainController>(), nullptr);
    EXPECT_FALSE(engine::FindObjectOfType<TrainController>()->IsCrashed());
    EXPECT_EQ(flow->CurrentPassengers(), kept);
    EXPECT_EQ(kept + RemainingInZones(), population) << flyingAtCrash << " were in flight at the crash";
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
