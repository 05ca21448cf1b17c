// Every shipped level, built headless with its real templates: the locomotive sets off from its start cell,
// touches the track piece by piece and halts on the first stopper it reaches, then waits there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "Rails.h"
#include "TrainController.h"
#include "support/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "support/TrainProbe.h"

namespace Velmor::Quenderholt {
namespace {

class ShippedLevelsTrain : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine().AddModule(std::make_unique<engine::PhysicsModule>());
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        database_ = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        ASSERT_NE(database_, nullptr);
    }
    LevelDatabase* database_ = nullptr;
};

TEST_F(ShippedLevelsTrain, EveryLevelsTrainReachesItsFirstStopperAndWaits) {
    for (LevelData* level : database_->allLevels) {
        SCOPED_TRACE(level->Name());
        engine::GameObject* builderObject = engine::GameObject::Create("Builder");
        builderObject->AddComponent<LevelBuilder>()->BuildLevel(level);
        TrainController* train = engine::FindObjectOfType<TrainController>();
        ASSERT_NE(train, nullptr);
        TrainProbe(train).SetContactLogEnabled(true);
        const engine::Vector3 start = train->transform()->Position();
        for (int frame = 0; frame < 60 * 20 && !train->IsWaitingAtStopper(); ++frame) Frames(1);
        ASSERT_TRUE(train->IsWaitingAtStopper());
        const Rails* stopper = train->CurrentStopperRail();
        ASSERT_NE(stopper, nullptr);
        const auto& log = TrainProbe(train).ContactLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), stopper->gameObject()->Name()), 1);
        // A train placed just behind a stopper waits there from the start; the others drive to theirs.
        const engine::Vector3 halted = train->transform()->Position();
        if (log.size() > 2) EXPECT_GT(glm::length(halted - start), 0.4f);
        EXPECT_LT(glm::length(halted - stopper->transform()->Position()), 0.8f);
        EXPECT_NEAR(halted.y, 0.0f, 0.05f);
        Frames(60);
        EXPECT_TRUE(train->IsWaitingAtStopper());
        EXPECT_LT(glm::length(train->transform()->Position() - halted), 0.01f);
        engine::DestroyImmediate(builderObject);
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
