// Continue and restart after a crash in the real game scene, on fixture levels with real zones and coins: a
// continue gives each zone back its waiting passengers side by side and keeps the count; collected coins stay
// off the grid through a continue and come back with a restart.
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "CoinsSpawner.h"
#include "LevelPlay.h"
#include "PassengerSpawnerZone.h"

namespace Velmor::Quenderholt::e2e {
namespace {

using SideCounts = PassengerSpawnerZone::SideCounts;

class ContinueRun : public LevelPlay {
protected:
    static TrainController* LiveTrain() { return engine::FindObjectOfType<TrainController>(false); }

    // Takes the forward path at every stopper until `enough` holds (false when it never did).
    bool DriveUntil(double seconds, const std::function<bool()>& enough) {
        return RunUntil(seconds, enough, [&] {
            TrainController* train = LiveTrain();
            if (train && train->IsWaitingAtStopper() && !train->IsCrashed()) {
                if (engine::Transform* path = PathFor('F')) train->ExecutePathTransition(path);
            }
        });
    }
    // Crashes the train and waits for the defeat, as the crash screen sees it.
    void Crash() {
        int defeats = 0;
        engine::Subscription<> defeat(LevelManager::OnLevelDefeatEvent, [&] { ++defeats; });
        LiveTrain()->TriggerCrashSequence();
        ASSERT_TRUE(RunUntil(3.0, [&] { return defeats > 0; }));
    }
    // Starts a reload (continue or restart) and runs until it is done and the new train has set itself up.
    void Reload(const std::function<void()>& start) {
        TrainController* old = LiveTrain();
        start();
        ASSERT_TRUE(RunUntil(6.0, [&] {
            TrainController* now = LiveTrain();
            return now && now != old && !LevelManager::Instance()->IsLevelTransitionRunning();
        }));
        Frames(3);
    }

    static std::map<std::string, SideCounts> WaitingByZone() {
        std::map<std::string, SideCounts> zones;
        for (PassengerSpawnerZone* zone : engine::FindObjectsOfType<PassengerSpawnerZone>(false)) {
            if (const SpawnerZoneConfig* config = zone->CurrentConfig()) zones[config->zoneID] = zone->GetRemainingPassengersBySide();
        }
        return zones;
    }
    static bool AnyInFlight() {
        for (PassengerSpawnerZone* zone : engine::FindObjectsOfType<PassengerSpawnerZone>(false)) {
            for (const auto& ap : zone->ActivePassengers()) {
                if (ap.isCollected) return true;
            }
        }
        return false;
    }
    static int SidesWithPassengers(const SideCounts& counts) {
        int n = 0;
        for (int c : counts) n += c > 0 ? 1 : 0;
        return n;
    }
    static int Total(const SideCounts& counts) { return counts[0] + counts[1] + counts[2] + counts[3]; }
    static std::set<std::string> CoinsOnGrid() {
        std::set<std::string> cells;
        for (CoinsSpawner* coin : engine::FindObjectsOfType<CoinsSpawner>(false)) {
            cells.insert(std::to_string(coin->gridIndex) + (coin->isOverlayCoin ? "_True" : "_False"));
        }
        return cells;
    }
};

TEST_F(ContinueRun, AContinueGivesEachZoneItsWaitingPassengersSideBySideAndKeepsTheCount) {
    const int level = AddFixtureLevel("Fixture_Passengers");
    ASSERT_GE(level, 0);
    ASSERT_NE(StartOnLevel(level), nullptr);
    LevelManager* levels = LevelManager::Instance();
    const std::map<std::string, SideCounts> full = WaitingByZone();
    ASSERT_EQ(full.size(), 2u);

    // Crash once a few passengers are in, with nothing on its way: one zone partly emptied, and passengers
    // waiting on two sides of a zone.
    ASSERT_TRUE(DriveUntil(60.0, [&] {
        if (levels->CurrentPassengers() < 3 || AnyInFlight()) return false;
        bool partial = false, twoSides = false;
        for (const auto& [id, counts] : WaitingByZone()) {
            partial = partial || counts != full.at(id);
            twoSides = twoSides || SidesWithPassengers(counts) >= 2;
        }
        return partial && twoSides;
    })) << levels->CurrentPassengers() << " delivered";
    Crash();
    const int kept = levels->CurrentPassengers();
    const std::map<std::string, SideCounts> waiting = WaitingByZone();
    SideCounts unused{};
    EXPECT_FALSE(levels->TryGetSavedZonePassengers(waiting.begin()->first, unused)) << "no continue is running";

    int shownKept = -1, shownGoal = -1;
    engine::Subscription<int, int> added(LevelManager::OnPassengerAddedEvent, [&](int now, int goal) {
        shownKept = now;
        shownGoal = goal;
    });
    Reload([&] { levels->RestartLevelWithSavedPassengers(); });

    EXPECT_EQ(WaitingByZone(), waiting) << "each zone, side by side, as the crash left it";
    EXPECT_EQ(levels->CurrentPassengers(), kept);
    EXPECT_EQ(shownKept, kept);
    EXPECT_EQ(shownGoal, 14);
    // The snapshot is kept after the continue but answered only while one runs.
    for (const auto& [id, counts] : waiting) {
        SideCounts answer{9, 9, 9, 9};
        EXPECT_FALSE(levels->TryGetSavedZonePassengers(id, answer)) << id;
    }
    // And a restart fills the zones again (their sides drawn afresh).
    Reload([&] { levels->RestartLevel(); });
    for (const auto& [id, counts] : WaitingByZone()) EXPECT_EQ(Total(counts), Total(full.at(id))) << id;
    EXPECT_EQ(levels->CurrentPassengers(), 0);
}

TEST_F(ContinueRun, CollectedCoinsStayOffTheGridThroughAContinueAndComeBackWithARestart) {
    const int level = AddFixtureLevel("Fixture_GoldRail");
    ASSERT_GE(level, 0);
    ASSERT_NE(StartOnLevel(level), nullptr);
    LevelManager* levels = LevelManager::Instance();
    const std::set<std::string> all = CoinsOnGrid();
    ASSERT_EQ(all.size(), 7u);

    ASSERT_TRUE(DriveUntil(60.0, [&] {
        if (CoinsOnGrid().size() > all.size() - 2) return false;
        for (CoinsSpawner* coin : engine::FindObjectsOfType<CoinsSpawner>(false)) {
            if (coin->IsCollected()) return false;
        }
        return true;
    }));
    Crash();
    const std::set<std::string> left = CoinsOnGrid();
    ASSERT_LT(levels->CurrentPassengers(), levels->ActiveMaximumPassengers());

    Reload([&] { levels->RestartLevelWithSavedPassengers(); });
    EXPECT_EQ(CoinsOnGrid(), left) << "the coins already collected are not placed again";

    Reload([&] { levels->RestartLevel(); });
    EXPECT_EQ(CoinsOnGrid(), all) << "a restart places every coin again";
    EXPECT_EQ(levels->CurrentPassengers(), 0);
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
