// Coins: only the moving locomotive's nose on a Gold Rail level collects them; on arrival they fill the goal,
// grow gold wagons and are remembered for a continue; bad fill amounts and coins off the rails are reported.
#include "PassengerTestWorld.h"
#include "TrainNose.h"
#include "engine/physics/Rigidbody.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::passengertest {
namespace {

// Fixture for the coin tests. A test that needs a train calls Track, which sets train_; the
// pointer stays null until then, and after a manual TearDown and SetUp it is stale until Track
// runs again.
class CoinPickup : public PassengerWorld {
protected:
    void Track(bool stopperAtStart = false) {
        // With a stopper at the origin the line starts half a unit further on, so that the stopper
        // is the piece the locomotive waits on.
        if (stopperAtStart) Piece("Start", {0, 0, 0}, Rails::RailType::Stopper);
        Line("T", 0.0f, stopperAtStart ? 0.5f : 0.0f, 40.0f);
        train_ = LocoWithWagons();
    }
    TrainController* train_ = nullptr;
};

TEST_F(CoinPickup, TheNoseCollectsACoinWhichFillsTheGoalGrowsGoldWagonsAndIsRemembered) {
    LevelManager* flow = Flow(10, 3, true);
    Track();
    Coin({0, 0, 4}, 2, 41);
    Coin({0, 0, 8}, 1, 81);
    Coin({0, 0, 12}, 1, -1);  // counted but not remembered
    // The coins pay 2 + 1 + 1 = 4, well under the goal of 10, so the level is still running when
    // the totals are read.
    RunFor(8.0);
    EXPECT_TRUE(engine::FindObjectsOfType<CoinsSpawner>().empty());
    EXPECT_EQ(flow->CurrentPassengers(), 4);
    EXPECT_EQ(train_->coinsCollectedThisLevel, 4);
    EXPECT_EQ(train_->TrainSegments().size(), 2u);  // coinsPerWagon 3 (the default): one gold wagon
    EXPECT_TRUE(flow->IsCoinAlreadyCollected(41, false));
    EXPECT_TRUE(flow->IsCoinAlreadyCollected(81, false));
    EXPECT_FALSE(flow->IsCoinAlreadyCollected(-1, false));
    EXPECT_NE(train_->GetComponentInChildren<TrainNose>(true), nullptr);
}

TEST_F(CoinPickup, CoinsOnOtherLevelsOrUnderAStandingTrainStayPut) {
    struct Case {
        const char* what;
        bool goldRail, standing;
    };
    for (Case c : {Case{"not a Gold Rail level", false, false}, Case{"train standing on the coin", true, true}}) {
        SCOPED_TRACE(c.what);
        // Each case needs a world of its own. The pair stays balanced because gtest has already
        // run SetUp before the body and runs TearDown after it.
        TearDown();
        SetUp();
        LevelManager* flow = Flow(10, 3, c.goldRail);
        Track(c.standing);
        CoinsSpawner* coin = Coin(c.standing ? engine::Vector3(0, 0, 0.2f) : engine::Vector3(0, 0, 4));
        RunFor(6.0);
        // Asserted before coin is dereferenced: a collected coin's object is destroyed, which
        // would leave the pointer dangling.
        ASSERT_EQ(engine::FindObjectsOfType<CoinsSpawner>().size(), 1u);
        EXPECT_FALSE(coin->IsCollected());
        EXPECT_EQ(flow->CurrentPassengers(), 0);
        if (c.standing) EXPECT_TRUE(train_->IsWaitingAtStopper());
    }
}

TEST_F(CoinPickup, AWagonWithoutTheNoseNeverCollects) {
    Flow(10, 3, true);
    CoinsSpawner* coin = Coin({0, 0, 0});
    engine::GameObject* wagon = engine::Instantiate(Template("TestWagon"), {0, 0, 3}, engine::Math::Identity());
    wagon->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    // The wagon moves 0.1 per frame from z = 3 to z = -2.9 and is over the coin at step 30. A
    // frame runs after each move, so no position is skipped.
    for (int step = 0; step < 60; ++step) {
        wagon->transform()->SetPosition({0, 0, 3.0f - 0.1f * static_cast<float>(step)});
        Frames(1);
    }
    EXPECT_FALSE(coin->IsCollected());
}

TEST_F(CoinPickup, TheGoalCompletingCoinHoldsTheTrainAndWins) {
    LevelManager* flow = Flow(2, 3, true);
    Track();
    Coin({0, 0, 4}, 3);
    int victories = 0;
    // The handler captures victories by reference, so the counter is declared first and outlives
    // the subscription.
    engine::Subscription<bool> won(LevelManager::OnLevelVictoryEvent, [&](bool gold) {
        ++victories;
        EXPECT_TRUE(gold);
    });
    bool held = false;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        Frames(1);
        // Latched on every frame, because a look at the end of the run could miss a hold that has
        // already ended.
        held = held || TrainProbe(train_).IsPausedForGoalPickup();
    }
    EXPECT_TRUE(held);
    // The goal counter stops at the goal of 2 although the coin is worth 3.
    EXPECT_EQ(flow->CurrentPassengers(), 2);
    EXPECT_EQ(victories, 1);
    EXPECT_EQ(train_->coinsCollectedThisLevel, 3);  // the whole coin is paid
}

TEST_F(CoinPickup, BadFillAmountsAreKeptInRangeWithAWarning) {
    struct Case {
        int fill, counted;
    };
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{1000000, CoinsSpawner::MaxFillAmount}}) {
        SCOPED_TRACE(c.fill);
        TearDown();
        SetUp();
        // The goal must not be below MaxFillAmount, or the counter would stop at the goal and hide
        // the clamped amount.
        LevelManager* flow = Flow(500, 3, true);
        Track();
        Coin({0, 0, 4}, c.fill);
        RunFor(6.0);
        EXPECT_EQ(flow->CurrentPassengers(), c.counted);
        EXPECT_EQ(train_->coinsCollectedThisLevel, c.counted);
        EXPECT_EQ(log_->CountContaining("has fillAmount"), 1);
    }
}

TEST_F(CoinPickup, ACoinNoTrainCanReachIsReported) {
    Flow(5, 3, true);
    Track();
    Coin({6, 0, 4});
    Coin({0, 0, 4});
    Frames(2);
    // Exactly one report: the coin at x = 6 is off the track, while the one at x = 0 lies on it
    // and must not be named.
    EXPECT_EQ(log_->CountContaining("lies on no rail"), 1);
}

TEST_F(CoinPickup, NoCoinIsCollectedAfterACrashAndOneInFlightIsLost) {
    LevelManager* flow = Flow(10, 3, true);
    Track();
    CoinsSpawner* flying = Coin({0, 0, 3});
    Coin({0, 0, 6});
    // Stops on the frame the coin is taken. IsCollected turns true at pickup but the amount is
    // counted only on arrival, so the crash below catches the coin in between.
    for (int frame = 0; frame < 6 * 60 && !flying->IsCollected(); ++frame) Frames(1);
    ASSERT_TRUE(flying->IsCollected());
    train_->TriggerCrashSequence();
    RunFor(4.0);
    EXPECT_EQ(flow->CurrentPassengers(), 0);
    EXPECT_EQ(train_->coinsCollectedThisLevel, 0);
    EXPECT_FALSE(flow->IsCoinAlreadyCollected(7, false));
}

}  // namespace
}  // namespace Velmor::Quenderholt::passengertest
