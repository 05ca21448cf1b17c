// Wagons added behind the locomotive, skins, and the crash and victory that each end a run once.
#include <memory>

#include "LevelElement.h"
#include "LevelManager.h"
#include "TrainTestWorld.h"
#include "engine/core/Log.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt::traintest {
namespace {

using engine::Vector3;

// The fixture runs a locomotive along a straight line first, since new wagons are placed on the
// path it has recorded. Segment 0 of the train is the locomotive and the wagons follow from index
// 1. Time is then advanced in physics steps or seconds, so each test controls when a delayed
// effect may appear.
class TrainCars : public TrainWorld {
protected:
    void SetUp() override {
        TrainWorld::SetUp();
        Line("M", 0, 0.5, 9.5);
        train_ = Loco();
        train_->selectedWagonPrefab = Template("TestWagon");
        Steps(150);  // accelerates along the line and records its path
    }
    void TearDown() override {
        // Subscribers here capture local variables of a test by reference, and the static event
        // would keep them after those variables are gone.
        LevelManager::OnLevelDefeatEvent.Clear();
        TrainWorld::TearDown();
    }

    TrainController* train_ = nullptr;
};

TEST_F(TrainCars, WagonsAreSpacedByTheirMeasuredLengthsAlongTheRecordedPath) {
    ASSERT_GT(TrainProbe(train_).LocomotiveHistory().size(), 10u);
    // The newest sample is at the back of the history, and the wagons are measured from there.
    const float locoZ = TrainProbe(train_).LocomotiveHistory().back().position.z;
    train_->AddNewWagons(3, false);
    const auto& cars = train_->TrainSegments();
    ASSERT_EQ(cars.size(), 4u);
    // Locomotive 0.9 (no model: its fallback), wagon 0.8 (its body), gap 0.1.
    const float first = 0.1f + 0.45f + 0.4f, pitch = 0.9f;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        engine::Transform* car = cars[static_cast<size_t>(i)].Get();
        auto* wagon = car->GetComponent<WagonController>();
        EXPECT_TRUE(car->gameObject()->CompareTag("Train"));
        // The cars form a chain: each wagon follows the one directly ahead, and only the first
        // follows the locomotive.
        EXPECT_EQ(wagon->targetToFollow.Get(), cars[static_cast<size_t>(i - 1)].Get());
        // A spacing runs from centre to centre, half of each car plus the gap: 0.45 + 0.1 + 0.4 =
        // 0.95 behind the locomotive, then 0.4 + 0.1 + 0.4 = 0.9 between wagons.
        EXPECT_NEAR(wagon->followSpacing, i == 1 ? first : pitch, 1e-4f);
        // The three wagons therefore stand 0.95, 1.85 and 2.75 behind the newest sample.
        EXPECT_NEAR(car->Position().z, locoZ - first - pitch * static_cast<float>(i - 1), 1e-3f);
        EXPECT_NEAR(car->Position().x, 0.0f, 1e-3f);
    }
    // They follow: after more travel each still keeps its spacing behind the car ahead.
    Steps(25);
    for (int i = 1; i <= 3; ++i) {
        const float gap = cars[static_cast<size_t>(i - 1)]->Position().z - cars[static_cast<size_t>(i)]->Position().z;
        EXPECT_NEAR(gap, i == 1 ? first : pitch, 0.06f);
    }
}

TEST_F(TrainCars, CoinsAddAGoldWagonForEveryMultipleAndNothingForBadCounts) {
    // The first argument is the number of coins per wagon and the second the coins gained. A zero
    // in either must leave the counter untouched, and a zero divisor must never reach the
    // division.
    train_->OnCoinCollected(0, 5);
    train_->OnCoinCollected(3, 0);
    EXPECT_EQ(train_->coinsCollectedThisLevel, 0);
    // Two coins are too few for a wagon (2 / 3 is 0) but stay in the counter for the next call.
    train_->OnCoinCollected(3, 2);
    EXPECT_EQ(train_->TrainSegments().size(), 1u);
    train_->OnCoinCollected(3, 7);  // 9 / 3 - 2 / 3
    EXPECT_EQ(train_->coinsCollectedThisLevel, 9);
    // Seven coins alone would earn two wagons; the two kept from before raise the total to nine,
    // so three join the locomotive.
    EXPECT_EQ(train_->TrainSegments().size(), 4u);
    train_->AddNewWagons(0, false);
    EXPECT_EQ(train_->TrainSegments().size(), 4u);
    for (const auto& car : train_->TrainSegments()) {
        const Vector3 p = car->Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(TrainCars, ZeroOrNegativeLengthsNeverGiveAnInvalidPose) {
    engine::LogCapture log;
    // This gap turns the first spacing into 0.45 - 50 + 0.4 = -49.15, a distance ahead of the
    // locomotive instead of behind it.
    train_->wagonCouplingGap = -50.0f;
    train_->wagonSpacing = 0.0f;
    train_->AddNewWagons(2, false);
    ASSERT_EQ(train_->TrainSegments().size(), 3u);
    // Stepping on tests the following as well as the first placement.
    Steps(10);
    for (const auto& car : train_->TrainSegments()) {
        const Vector3 p = car->Position();
        const engine::Quaternion q = car->Rotation();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(q.w));
    }
}

TEST_F(TrainCars, FrontContactWithAnyCarOfTheTrainCrashesOnceAndDefeatFollowsOnce) {
    engine::GameObject* flow = engine::GameObject::Create("LevelManager");
    flow->AddComponent<LevelManager>();
    int defeats = 0;
    LevelManager::OnLevelDefeatEvent.Subscribe([&] { ++defeats; });
    train_->AddNewWagons(2, false);
    engine::LogCapture log;

    train_->OnFrontSensorEnter(train_->transform());  // its own body is no crash
    EXPECT_FALSE(train_->IsCrashed());
    // The last wagon is used here to show that the crash is not tied to the first one.
    train_->OnFrontSensorEnter(train_->TrainSegments()[2].Get());
    EXPECT_TRUE(train_->IsCrashed());
    EXPECT_FLOAT_EQ(TrainProbe(train_).CurrentSpeed(), 0.0f);
    // Neither another contact nor a direct call may start a second crash, so the log keeps a
    // single line and the defeat is raised once.
    train_->OnFrontSensorEnter(train_->TrainSegments()[1].Get());
    train_->TriggerCrashSequence();
    EXPECT_EQ(log.CountContaining("[LOCO] Crash: front sensor hit '"), 1);

    bool won = false;
    // A crashed train refuses the victory: the callback never runs, not even in the seconds that
    // follow.
    train_->TriggerVictorySequence([&] { won = true; });
    // The checks at 1.4 s and 1.6 s enclose the moment of the defeat, and the 4 s after them would
    // reveal a repeated one.
    RunFor(1.4);
    EXPECT_EQ(defeats, 0);
    RunFor(0.2);
    EXPECT_EQ(defeats, 1);
    RunFor(4.0);
    EXPECT_EQ(defeats, 1);
    EXPECT_FALSE(won);
    EXPECT_FALSE(train_->HasWon());
}

TEST_F(TrainCars, VictoryWavesAlongTheCarsOnceAndACrashAfterItDoesNothing) {
    train_->AddNewWagons(2, false);
    int completions = 0;
    train_->TriggerVictorySequence([&] { ++completions; });
    // The first call wins: the second callback is dropped, so the counter ends at 1 and not 2, and
    // the crash after it is ignored.
    train_->TriggerVictorySequence([&] { ++completions; });
    train_->TriggerCrashSequence();
    EXPECT_FALSE(train_->IsCrashed());
    const Vector3 start = train_->TrainSegments()[1]->Position();
    // 1.0 + 0.15, then the first car rises 1 unit over 0.12 s.
    RunFor(1.15 + 0.2 + 0.05);
    EXPECT_GT(train_->TrainSegments()[0]->Position().y, start.y - 0.01f);
    // Done after 1.0 + 0.15 + 3 x 0.2 + 0.2 = 1.95 s.
    RunFor(0.45);
    EXPECT_EQ(completions, 0);
    RunFor(0.2);
    EXPECT_EQ(completions, 1);
    RunFor(2.0);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(train_->TrainSegments()[1]->Position().y, start.y, 1e-4f);
    // The wagon's follower stays switched off after the wave, so it no longer moves the car.
    EXPECT_FALSE(train_->TrainSegments()[1]->GetComponent<WagonController>()->Enabled());
}

// These tests need no track, only catalogues of skins that the asset database owns and the
// controller refers to.
class TrainSkins : public TrainWorld {
protected:
    LevelElement* Catalogue(ElementCategory category) {
        auto e = std::make_unique<LevelElement>();
        e->category = category;
        return static_cast<LevelElement*>(engine::AssetDatabase::Add(std::move(e)));
    }
};

TEST_F(TrainSkins, IndicesAreClampedWithAWarningAndAForcedPairSurvivesTheStart) {
    LevelElement* locos = Catalogue(ElementCategory::Train);
    for (const char* id : {"a", "b", "c"}) locos->trainSkins.push_back({id, Template("TestModel"), {}});
    // Index 3 is within range but has no model, which is a different case from an index that must
    // be clamped.
    locos->trainSkins.push_back({"empty", nullptr, {}});
    LevelElement* wagons = Catalogue(ElementCategory::Wagon);
    wagons->wagonSkins = {{"w0", Template("TestWagon"), false}, {"w1", Template("TestModel"), false}};

    TrainController* t = Loco();
    t->trainSkinData = locos;
    t->wagonSkinData = wagons;
    t->ApplySkins(2, 1);  // before the start, as the level flow does for a level that forces skins
    engine::LogCapture log;
    Frames(1);
    // An entry without a model counts as inactive, so the list keeps one value per catalogue
    // index.
    auto active = [&] {
        std::vector<bool> out;
        for (const auto& m : TrainProbe(t).SpawnedSkinModels()) out.push_back(m && m->ActiveSelf());
        return out;
    };
    ASSERT_EQ(TrainProbe(t).SpawnedSkinModels().size(), 4u);
    // The empty slot is kept, so a model's position in the list always equals its index in the
    // catalogue.
    EXPECT_EQ(TrainProbe(t).SpawnedSkinModels()[3], nullptr);
    EXPECT_EQ(active(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(t->selectedWagonPrefab.Get(), Template("TestModel"));
    EXPECT_EQ(TrainProbe(t).SpawnedSkinModels()[2]->Name(), "TrainSkin_Model_2_c");

    // The locomotive index -3 becomes 0 and the wagon index 99 becomes 1, the last of two, with
    // one warning for each.
    t->ApplySkins(-3, 99);
    EXPECT_EQ(active(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(t->selectedWagonPrefab.Get(), Template("TestModel"));
    EXPECT_TRUE(log.Contains("[LOCO] 'TestLoco"));
    EXPECT_EQ(log.CountContaining("is outside 0.."), 2);

    t->ApplySkins(3, 0);  // an entry without a model shows no locomotive skin
    EXPECT_EQ(active(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(t->selectedWagonPrefab.Get(), Template("TestWagon"));
    // The id "b" stands at index 1; an unknown wagon id must not keep the locomotive's skin from
    // being applied.
    t->ApplySkinById("b", "nope");
    EXPECT_EQ(active(), (std::vector<bool>{false, true, false, false}));
}

}  // namespace
}  // namespace Velmor::Quenderholt::traintest
