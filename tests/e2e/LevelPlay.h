#pragma once
// Plays a level in the real game scene as a player would: at every stopper the next path of a choice table
// is taken through TrainController::ExecutePathTransition, and what the player would see is recorded (the
// victory and defeat events, the passengers counted, the coins the win screen pays, the save store's
// unlocked level, the frames it took). Fixture levels under tests/fixtures/levels/ join the shipped list.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "LevelData.h"
#include "LevelDatabase.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "TrainController.h"
#include "TrainWorld.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Event.h"

namespace Velmor::Quenderholt::e2e {

// What one play of a level showed. Frame numbers count 1/60 s frames from the start of the game scene;
// -1 when the thing never happened.
struct PlayResult {
    int victories = 0;
    int defeats = 0;
    bool victoryWasGoldRail = false;
    int victoryFrame = -1;
    int goalReachedFrame = -1;  // the frame the last goal unit was counted
    int crashFrame = -1;
    int defeatFrame = -1;
    int passengers = 0;           // the level flow's count at the end
    int goal = 0;
    int passengerEvents = 0;      // passenger-added events raised
    int passengerEventsAfterCrash = 0;
    int passengersAtCrash = -1;
    int coinsCollected = 0;       // the train's count, what the win screen pays
    int unlockedLevel = 0;        // the save store's value at the end
    int choicesTaken = 0;
    int wagons = 0;               // cars behind the locomotive at the end
};

class LevelPlay : public TrainWorld {
protected:
    // Loads tests/fixtures/levels/<name>.json and appends it to the level list; its index, or -1.
    static int AddFixtureLevel(const std::string& name) {
        const std::string path = std::string(QH_TEST_FIXTURES_DIR) + "/levels/" + name + ".json";
        std::ifstream in(path);
        if (!in) {
            ADD_FAILURE() << "no fixture level " << path;
            return -1;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (engine::AssetDatabase::LoadJson(text.str(), "levels/" + name + ".json") != 0) {
            ADD_FAILURE() << "fixture level " << path << " does not load";
            return -1;
        }
        auto* db = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        auto* level = engine::AssetDatabase::Load<LevelData>(name);
        if (!db || !level) return -1;
        db->allLevels.push_back(level);
        return static_cast<int>(db->allLevels.size()) - 1;
    }

    // Starts `level` and, at each stopper the train waits on, takes the next choice: 'F'orward, 'R'ight,
    // 'L'eft, or '?' for the first path offered. The table is cycled when `cycle` is set; otherwise the train
    // is left waiting once it runs out. Runs until the victory or the defeat event has been raised and then
    // `settle` seconds more (to see that nothing follows), or until `seconds` have passed. `each` sees every
    // frame.
    PlayResult PlayLevel(int level, std::string_view choices, double seconds = 240.0, bool cycle = true,
                         double settle = 3.0, const std::function<void()>& each = [] {}) {
        PlayResult r;
        int frame = 0;
        engine::Subscription<bool> victory(LevelManager::OnLevelVictoryEvent, [&](bool gold) {
            ++r.victories;
            r.victoryWasGoldRail = gold;
            if (r.victoryFrame < 0) r.victoryFrame = frame;
        });
        engine::Subscription<> defeat(LevelManager::OnLevelDefeatEvent, [&] {
            ++r.defeats;
            if (r.defeatFrame < 0) r.defeatFrame = frame;
        });
        engine::Subscription<int, int> added(LevelManager::OnPassengerAddedEvent, [&](int now, int goal) {
            ++r.passengerEvents;
            if (r.crashFrame >= 0) ++r.passengerEventsAfterCrash;
            if (now >= goal && r.goalReachedFrame < 0) r.goalReachedFrame = frame;
        });
        if (!StartOnLevel(level)) {
            ADD_FAILURE() << "level " << level << " has no train";
            return r;
        }
        frame = 3;
        size_t next = 0;
        const int frames = static_cast<int>(seconds * 60.0);
        int settleLeft = static_cast<int>(settle * 60.0);
        for (; frame < frames; ) {
            TrainController* train = Train();
            if (train && train->IsWaitingAtStopper() && !train->IsCrashed() && !train->HasWon() && !choices.empty() &&
                (cycle || next < choices.size())) {
                if (engine::Transform* path = PathFor(choices[next % choices.size()])) {
                    train->ExecutePathTransition(path);
                    ++next;
                    ++r.choicesTaken;
                }
            }
            Frames(1);
            ++frame;
            train = Train();
            if (train && train->IsCrashed() && r.crashFrame < 0) {
                r.crashFrame = frame;
                if (LevelManager* m = LevelManager::Instance()) r.passengersAtCrash = m->CurrentPassengers();
            }
            each();
            if ((r.victories > 0 || r.defeats > 0) && settleLeft-- <= 0) break;
        }
        if (LevelManager* m = LevelManager::Instance()) {
            r.passengers = m->CurrentPassengers();
            r.goal = m->ActiveMaximumPassengers();
        }
        if (TrainController* train = Train()) {
            r.coinsCollected = train->coinsCollectedThisLevel;
            r.wagons = static_cast<int>(train->TrainSegments().size()) - 1;
        }
        r.unlockedLevel = SaveController::UnlockedLevel();
        return r;
    }
};

}  // namespace Velmor::Quenderholt::e2e
