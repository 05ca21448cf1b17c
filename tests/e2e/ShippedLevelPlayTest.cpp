// Every shipped level played as a player would, by a table of path choices taken at successive stoppers: each
// is won once within a player's time and unlocks the next level, the Gold Rail levels by their coins alone and
// paying what they collected. And the main way to lose: from the third level on, a train at its goal is longer
// than the level's shortest loop, so a careless route that circles back meets the train's own tail.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "CoinsSpawner.h"
#include "LevelPlay.h"
#include "PassengerSpawnerZone.h"
#include "TrainNose.h"

namespace Velmor::Quenderholt::e2e {
namespace {

constexpr double kPlayerSeconds = 60.0;  // the longest a player should need for a shipped level

class ShippedLevelPlay : public LevelPlay {};

struct Win {
    const char* level;
    const char* choices;  // at successive stoppers, not cycled: the player has nothing more to choose once it is won
};

// Found by playing: the choices a player makes until the goal is met ('?' where one way leads on). From Level_04
// on a wagon joins for every passenger, so the route has to keep clear of its own tail as it grows.
const Win kWins[] = {
    {"Level_01", "F"},
    {"Level_02", "R"},
    {"Level_03", "FF"},
    {"Level_04", "RF"},
    {"Level_05", "RFFRLFRR"},
    {"Level_06", "FLFFFLRFF"},
    {"Level_07", "RFFFRRF"},
    {"Level_08", "FRFFRFLFFF"},
    {"Level_09", "FFFFFFRFLFFFF"},
    {"Level_10", "FFFRRFFRRFFRFRFF"},
};

TEST_F(ShippedLevelPlay, EveryShippedLevelIsWonByItsTable) {
    ASSERT_EQ(static_cast<int>(std::size(kWins)), ShippedLevelCount());
    for (const Win& w : kWins) {
        SCOPED_TRACE(w.level);
        TearDown();
        SetUp();
        const int level = LevelIndex(w.level);
        ASSERT_GE(level, 0);
        const LevelData* data = engine::AssetDatabase::Load<LevelData>(w.level);
        ASSERT_NE(data, nullptr);
        int coinFill = 0, coinsOnTheGrid = 0, zonesWithPassengers = 0;
        bool counted = false;
        const PlayResult r = PlayLevel(level, w.choices, kPlayerSeconds + 10.0, false, 3.0, [&] {
            if (counted) return;
            counted = true;
            for (CoinsSpawner* c : engine::FindObjectsOfType<CoinsSpawner>()) coinFill += c->fillAmount, ++coinsOnTheGrid;
            for (PassengerSpawnerZone* z : engine::FindObjectsOfType<PassengerSpawnerZone>())
                zonesWithPassengers += z->GetRemainingPassengerCount() > 0 ? 1 : 0;
        });
        EXPECT_EQ(r.victories, 1);
        EXPECT_EQ(r.defeats, 0);
        EXPECT_EQ(r.crashFrame, -1);
        EXPECT_EQ(r.passengers, r.goal);
        EXPECT_EQ(r.goal, data->maximumPassengers);
        EXPECT_EQ(r.choicesTaken, static_cast<int>(std::strlen(w.choices)));
        EXPECT_GE(r.choicesTaken, 1) << "won without a decision";
        EXPECT_EQ(r.unlockedLevel, level + 1);
        EXPECT_GT(r.victoryFrame, 0);
        EXPECT_LT(r.victoryFrame, kPlayerSeconds * 60.0);
        EXPECT_EQ(r.victoryWasGoldRail, data->isGoldRailLevel);
        if (data->isGoldRailLevel) {
            // Coins alone: no passenger waits, the coins leave slack over the goal, the win pays what was collected.
            EXPECT_EQ(zonesWithPassengers, 0);
            EXPECT_GT(coinFill, r.goal);
            EXPECT_EQ(r.coinsCollected, r.goal);
        } else {
            EXPECT_EQ(coinsOnTheGrid, 0);
            EXPECT_EQ(r.coinsCollected, 0);
        }
        std::printf("[ ShippedLevelPlay ] %s won by %d choices in %d frames, %d wagons\n", w.level, r.choicesTaken,
                    r.victoryFrame, r.wagons);
    }
}

// A coin floats and bobs above its rail; whatever its height as the locomotive passes, driving over it collects
// it. Every coin whose spot the nose passes over, while the goal is still open, is collected, and no coin beside
// the route is: only the one that completes the goal may be taken from further off, as the train halts for it.
TEST_F(ShippedLevelPlay, EveryCoinTheLocomotiveDrivesOverIsCollected) {
    constexpr float kOverTheCoin = 0.3f;  // within the coin's disc, seen from above
    constexpr float kBesideTheRoute = 0.95f;  // the nearest rail beside the route is a whole tile away
    for (const Win& w : kWins) {
        SCOPED_TRACE(w.level);
        TearDown();
        SetUp();
        const LevelData* data = engine::AssetDatabase::Load<LevelData>(w.level);
        ASSERT_NE(data, nullptr);
        if (!data->isGoldRailLevel) continue;
        struct Pass {
            engine::Vector3 spot{0.0f};
            bool isOverlay = false;
            float closest = 1e9f;
            bool drivenOver = false;
        };
        std::map<int, Pass> passes;  // by cell index
        const PlayResult r = PlayLevel(LevelIndex(w.level), w.choices, kPlayerSeconds + 10.0, false, 3.0, [&] {
            TrainController* train = Train();
            const LevelManager* flow = LevelManager::Instance();
            const TrainNose* nose = train ? train->GetComponentInChildren<TrainNose>(true) : nullptr;
            if (!nose || !flow) return;
            const bool driving = train->HasStartedMoving() && !train->IsCrashed() && !train->HasWon() &&
                                 flow->RemainingPassengersNeeded() > 0;
            const engine::Vector3 at = nose->transform()->Position();
            for (const CoinsSpawner* coin : engine::FindObjectsOfType<CoinsSpawner>()) {
                if (!passes.contains(coin->gridIndex)) passes[coin->gridIndex] = {coin->StartPos(), coin->isOverlayCoin};
            }
            // Where the coin rested, also once it has flown to the train.
            for (auto& [cell, p] : passes) {
                const float away = std::hypot(p.spot.x - at.x, p.spot.z - at.z);
                p.closest = std::min(p.closest, away);
                p.drivenOver = p.drivenOver || (driving && away <= kOverTheCoin);
            }
        });
        EXPECT_EQ(r.victories, 1);
        const LevelManager* flow = LevelManager::Instance();
        ASSERT_NE(flow, nullptr);
        auto cellName = [&](int cell) {
            return "(" + std::to_string(cell % data->gridSizeX) + ", " + std::to_string(cell / data->gridSizeX) + ")";
        };
        int drivenOver = 0, collected = 0, takenFromAfar = 0;
        for (const auto& [cell, p] : passes) {
            const bool taken = flow->IsCoinAlreadyCollected(cell, p.isOverlay);
            drivenOver += p.drivenOver ? 1 : 0;
            collected += taken ? 1 : 0;
            if (p.drivenOver) {
                EXPECT_TRUE(taken) << "the coin at cell " << cellName(cell) << " was driven over and stays";
            }
            if (taken && p.closest > kOverTheCoin) {
                ++takenFromAfar;
                EXPECT_LT(p.closest, kBesideTheRoute) << "the coin at cell " << cellName(cell) << " lies beside the route";
            }
        }
        EXPECT_LE(takenFromAfar, 1);
        std::printf("[ ShippedLevelPlay ] %s: %d coins driven over, %d collected, %d paid, won in %d frames\n", w.level,
                    drivenOver, collected, r.coinsCollected, r.victoryFrame);
    }
}

// Careless routes, cycled: circling one short loop beside a crowded platform (or a row of coins), or a good start
// that then turns back on itself, the train grows with every pickup until it meets its own last wagon before the
// goal.
const Win kLosses[] = {
    {"Level_03", "R"},
    {"Level_04", "R"},
    {"Level_05", "RFFRLRR"},
    {"Level_06", "FLFFFLRRRR"},
    {"Level_07", "RFRLRF"},
    {"Level_08", "FRFRR"},
    {"Level_09", "FFFFRR"},
    {"Level_10", "FFFRRFFRRRR"},
};

TEST_F(ShippedLevelPlay, ACarelessLoopMeetsTheOwnTail) {
    for (const Win& w : kLosses) {
        SCOPED_TRACE(w.level);
        TearDown();
        SetUp();
        const int level = LevelIndex(w.level);
        const PlayResult r = PlayLevel(level, w.choices, 240.0, true, 4.0);
        if (r.crashFrame < 0) {
            ADD_FAILURE() << "never met its tail; " << r.passengers << " of " << r.goal;
            continue;
        }
        // The front met one of its own wagons (the level holds no other train).
        EXPECT_TRUE(log_->Contains("[LOCO] Crash: front sensor hit 'Wagon_"));
        EXPECT_EQ(r.defeats, 1);
        EXPECT_EQ(r.victories, 0);
        EXPECT_EQ(r.passengerEventsAfterCrash, 0);
        EXPECT_EQ(r.passengers, r.passengersAtCrash);
        EXPECT_LT(r.passengers, r.goal);
        EXPECT_EQ(r.unlockedLevel, 0);
        std::printf("[ ShippedLevelPlay ] %s lost on '%s' at frame %d with %d wagons, %d of %d\n", w.level, w.choices,
                    r.crashFrame, r.wagons, r.passengers, r.goal);
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
