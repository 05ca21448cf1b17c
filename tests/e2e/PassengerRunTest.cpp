// Passenger and Gold Rail runs in the real game scene, steered by choice tables at the stoppers.
#include "LevelPlay.h"

namespace Velmor::Quenderholt::e2e {
namespace {

class PassengerRun : public LevelPlay {};

TEST_F(PassengerRun, Explore) {
    for (const char* choices : {"F", "R", "FR", "RF", "FFR", "RRF", "FRR", "RFF"}) {
        TearDown();
        SetUp();
        const int level = AddFixtureLevel("Fixture_GoldRail");
        PlayResult r = PlayLevel(level, choices, 120.0);
        std::printf("%s: v%d d%d vf%d crash%d pass %d/%d wagons %d choices %d unlocked %d coins %d\n", choices, r.victories, r.defeats,
                    r.goalReachedFrame, r.crashFrame, r.passengers, r.goal, r.wagons, r.choicesTaken, r.unlockedLevel, r.coinsCollected);
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
