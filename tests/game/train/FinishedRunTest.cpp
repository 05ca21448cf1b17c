// A run that has ended, by a crash or by the victory, takes no more rail decisions; and the crash warning
// names the locomotive's pitch in whole degrees from 0 to 359.
#include "LevelManager.h"
#include "TrainTestWorld.h"
#include "engine/core/Log.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::traintest {
namespace {

// The fixture sets a train running along a line that ends in a stopper with an exit path, and
// stops stepping before the train gets there. The tests then end the run and pass contacts to the
// front sensor by hand, so the order of events is fixed.
class FinishedRun : public TrainWorld {
protected:
    void SetUp() override {
        TrainWorld::SetUp();
        Line("M", 0, 0.5, 9.5);
        stopper_ = Piece("Stop", {0, 0, 10}, Rails::RailType::Stopper);
        stopper_->pathForward = Path("Forward", {{0, 0, 10.5f}, {0, 0, 11}});
        stopper_->smallCircle = engine::GameObject::Create("SmallCircle");
        stopper_->arrowForward = engine::GameObject::Create("ArrowForward");
        train_ = Loco();
        train_->selectedWagonPrefab = Template("TestWagon");
        // With the decision log on, a missing STOP line means that no halt was decided, not that
        // logging was off.
        train_->logIntersectionDecisions = true;
        Steps(40);
    }
    void TearDown() override {
        // The event is static and outlives the fixture, so its subscribers are cleared before the
        // next test.
        LevelManager::OnLevelDefeatEvent.Clear();
        TrainWorld::TearDown();
    }

    Rails* stopper_ = nullptr;
    TrainController* train_ = nullptr;
};

TEST_F(FinishedRun, AStopperMetAfterACrashOrOnceTheVictoryBeganNeverHaltsTheTrain) {
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "crashed" : "won");
        // A crash or a victory is final for its train, so each round needs a new world. Tearing
        // down first keeps the calls paired with the ones the test framework makes around the test
        // body.
        TearDown();
        SetUp();
        // If the train already waited here, the checks after the contact would prove nothing.
        ASSERT_FALSE(train_->IsWaitingAtStopper());
        engine::LogCapture log;
        if (crash) {
            train_->AddNewWagons(1, false);
            // The crash and the stopper in one sweep: the tail first, then the stopper beyond it.
            train_->OnFrontSensorEnter(train_->TrainSegments()[1].Get());
            ASSERT_TRUE(train_->IsCrashed());
        } else {
            train_->TriggerVictorySequence({});
            ASSERT_TRUE(train_->HasWon());
        }
        train_->OnFrontSensorEnter(stopper_->transform());
        EXPECT_FALSE(train_->IsWaitingAtStopper());
        EXPECT_EQ(train_->CurrentStopperRail(), nullptr);
        EXPECT_FALSE(stopper_->smallCircle->ActiveSelf());
        EXPECT_FALSE(stopper_->arrowForward->ActiveSelf());
        EXPECT_EQ(log.CountContaining("STOP at 'Stop'"), 0);
        EXPECT_FLOAT_EQ(TrainProbe(train_).CurrentSpeed(), 0.0f);
    }
}

TEST_F(FinishedRun, TheCrashWarningGivesThePitchFromZeroTo359) {
    struct Case {
        float pitch;
        const char* shown;
    };
    // Negative pitches wrap by a full turn, so -10 reads 350. The case -0.3 guards the rounding:
    // wrapped it is 359.7, which rounds to 360 and must be shown as 0. The comma ends the number,
    // so 12 cannot match 120.
    for (Case c : {Case{0.0f, "pitch 0,"}, Case{-0.3f, "pitch 0,"}, Case{-10.0f, "pitch 350,"}, Case{12.0f, "pitch 12,"}}) {
        SCOPED_TRACE(c.pitch);
        TearDown();
        SetUp();
        train_->AddNewWagons(1, false);
        engine::LogCapture log;
        // Body and transform are turned alike because no physics step runs before the contact to
        // bring them into line.
        train_->GetComponent<engine::Rigidbody>()->SetRotation(engine::Math::Euler(c.pitch, 0, 0));
        train_->transform()->SetRotation(engine::Math::Euler(c.pitch, 0, 0));
        train_->OnFrontSensorEnter(train_->TrainSegments()[1].Get());
        EXPECT_EQ(log.CountContaining(c.shown), 1);
        EXPECT_EQ(log.CountContaining("pitch -"), 0);
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
