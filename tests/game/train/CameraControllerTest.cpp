// The follow camera: level centring, adaptive zoom, easing, the crash shake and the terrain-coloured background.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CameraController.h"
#include "LevelBuilder.h"
#include "LevelData.h"
#include "TrainController.h"
#include "TrainTestSupport.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Vector3;
using traintest::Near;

// Each test starts with a camera object carrying the controller, but with no train and no level
// until it makes them. The tests call Start, FixedUpdate and Update by hand, so the effect of a
// single step can be checked.
class FollowCamera : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* camObject = GameObject::Create("Main Camera");
        camera_ = camObject->AddComponent<engine::Camera>();
        controller_ = camObject->AddComponent<CameraController>();
        controller_->offset = {0, 10, -5};
    }
    GameObject* MakeTrain(const Vector3& at) {
        GameObject* train = GameObject::Create("Locomotive");
        train->AddComponent<TrainController>();
        train->transform()->SetPosition(at);
        return train;
    }
    // A level builder holding a level of the given width, the second source of level metrics.
    void LevelOfWidth(int width, float tile = 1.0f) {
        auto level = std::make_unique<LevelData>();
        level->SetName("Wide");
        level->gridSizeX = width;
        level->gridSizeY = 10;
        LevelBuilder* builder = GameObject::Create("Builder")->AddComponent<LevelBuilder>();
        builder->worldTileSize = tile;
        // The asset database takes over the level, so the builder's plain pointer stays valid
        // after this helper returns.
        builder->levelDataToBuild = static_cast<LevelData*>(engine::AssetDatabase::Add(std::move(level)));
    }
    Vector3 CamPos() const { return controller_->transform()->Position(); }

    engine::Camera* camera_ = nullptr;
    CameraController* controller_ = nullptr;
};

TEST_F(FollowCamera, ZoomScalesWithTheLevelWidthDownToTheMinimum) {
    struct Case {
        int width;
        float zoom;
    };
    // The zoom is the width divided by 28, but never below 0.85: 40 gives about 1.43, while 20
    // (0.71) and 11 (0.39) are both raised to 0.85.
    for (Case c : {Case{28, 1.0f}, Case{20, 0.85f}, Case{40, 40.0f / 28.0f}, Case{11, 0.85f}}) {
        SCOPED_TRACE(c.width);
        LevelOfWidth(c.width);
        GameObject* train = MakeTrain({3, 0, 4});
        // At speed 1 a single step lands on the target, so the position left by the previous width
        // has no influence.
        controller_->smoothSpeed = 1.0f;
        controller_->Start();
        controller_->FixedUpdate();
        EXPECT_NEAR(controller_->CurrentZoom(), c.zoom, 1e-4f);
        // Snapped: X at the level's centre, height and distance scaled by the zoom.
        const float centre = (static_cast<float>(c.width) - 1.0f) * 0.5f;
        // For width 40 the centre is 19.5, the height about 14.29 and the depth 4 - 7.14 = -3.14.
        // The train's own X of 3 plays no part.
        EXPECT_TRUE(Near(CamPos(), {centre, 10.0f * c.zoom, 4.0f - 5.0f * c.zoom}));
        // Train and builder go before the next width, so that the searches by type can find only
        // the new ones; the controller itself is kept.
        engine::DestroyImmediate(train);
        engine::DestroyImmediate(engine::FindObjectOfType<LevelBuilder>()->gameObject());
    }
}

TEST_F(FollowCamera, CentringAndZoomSwitches) {
    LevelOfWidth(40, 0.5f);
    GameObject* train = MakeTrain({7, 1, 2});
    controller_->smoothSpeed = 1.0f;

    struct Case {
        bool centre;
        bool zoom;
        Vector3 expected;
    };
    const float z = 40.0f / 28.0f;
    // Columns 0 to 39 at half a unit each put the centre at 9.75. The zoom still comes from the 40
    // cells, not from the 20 world units they cover, which would give 0.85.
    const float centreX = 0.5f * 39.0f * 0.5f;
    // The switches act independently: centring changes X alone (9.75 or the train's 7), while the
    // zoom changes height and depth alone. Without it the plain offset applies: 1 + 10 = 11 and 2
    // - 5 = -3.
    for (Case c : {Case{true, true, {centreX, 1 + 10 * z, 2 - 5 * z}}, Case{false, true, {7, 1 + 10 * z, 2 - 5 * z}},
                   Case{true, false, {centreX, 11, -3}}, Case{false, false, {7, 11, -3}}}) {
        SCOPED_TRACE(testing::Message() << c.centre << c.zoom);
        controller_->centerOnLevelX = c.centre;
        controller_->adaptiveZoom = c.zoom;
        controller_->Start();
        controller_->FixedUpdate();
        EXPECT_TRUE(Near(CamPos(), c.expected));
    }
    // The camera looks at the train's height and depth on the followed X.
    controller_->centerOnLevelX = false;
    controller_->FixedUpdate();
    const Vector3 look = controller_->transform()->Forward();
    // With centring off, the followed X is the train's own, so the point looked at is the train
    // itself. With centring on, this direction would differ.
    EXPECT_TRUE(Near(look, engine::Math::Normalized(train->transform()->Position() - CamPos())));
}

TEST_F(FollowCamera, EasesByTheSmoothSpeedAndAZeroSpeedNeverMoves) {
    MakeTrain({0, 0, 0});
    controller_->centerOnLevelX = false;
    controller_->adaptiveZoom = false;
    // A known starting point makes the eased distances below exact; Start must leave it alone.
    controller_->transform()->SetPosition({0, 0, 0});
    controller_->Start();

    controller_->smoothSpeed = 0.25f;
    controller_->FixedUpdate();
    // Each step covers the given fraction of the distance still left, so a quarter of the way to
    // {0, 10, -5} comes first.
    EXPECT_TRUE(Near(CamPos(), {0, 2.5f, -1.25f}));
    controller_->FixedUpdate();
    // The second step takes a quarter of the remaining 7.5 and 3.75, not of the whole way, which
    // gives a height of 4.375 and a depth of -2.1875.
    EXPECT_TRUE(Near(CamPos(), {0, 2.5f + 7.5f * 0.25f, -1.25f - 3.75f * 0.25f}));

    controller_->smoothSpeed = 0.0f;
    const Vector3 held = CamPos();
    // Several steps are taken so that even a tiny drift would add up and show.
    for (int i = 0; i < 5; ++i) controller_->FixedUpdate();
    EXPECT_TRUE(Near(CamPos(), held, 1e-6f));

    controller_->smoothSpeed = 7.0f;  // clamped to 1: snaps
    controller_->FixedUpdate();
    EXPECT_TRUE(Near(CamPos(), {0, 10, -5}));
}

TEST_F(FollowCamera, ShakeStaysWithinItsAmplitudeAndDiesAwayAfterItsDuration) {
    MakeTrain({0, 0, 0});
    // Snapping takes the easing out of the measurement, so any distance from the rest position
    // comes from the shake.
    controller_->smoothSpeed = 1.0f;
    controller_->centerOnLevelX = false;
    controller_->adaptiveZoom = false;
    controller_->Start();
    controller_->FixedUpdate();
    const Vector3 rest = CamPos();

    controller_->TriggerShake(0.6f, 1.2f);
    const float step = engine::Time::fixedDeltaTime();
    // Rounding up makes the loop cover the whole duration even when it is not a multiple of the
    // step.
    const int steps = static_cast<int>(std::ceil(0.6f / step));
    float largest = 0.0f;
    for (int i = 0; i < steps; ++i) {
        // The remaining time is read before the step, when it is at its largest, so the bound
        // holds whether the controller counts down before or after it displaces the camera.
        const float k = controller_->ShakeRemaining() / 0.6f;
        controller_->FixedUpdate();
        const Vector3 d = CamPos() - rest;
        EXPECT_LE(std::fabs(d.x), 1.2f * k + 1e-4f);
        EXPECT_LE(std::fabs(d.y), 1.2f * k + 1e-4f);
        // The 0.6 here is half of the amplitude 1.2, as the depth shakes half as far; it is not
        // the duration, which merely has the same value.
        EXPECT_LE(std::fabs(d.z), 0.6f * k + 1e-4f);
        largest = std::max(largest, std::fabs(d.y));
    }
    // The checks in the loop are upper bounds only and would also pass for a camera that never
    // moved.
    EXPECT_GT(largest, 0.5f);  // it did shake
    EXPECT_LE(controller_->ShakeRemaining(), 0.0f);
    controller_->FixedUpdate();
    EXPECT_TRUE(Near(CamPos(), rest));
}

TEST_F(FollowCamera, FindsANewTrainAndItsMetricsAndWarnsOnceAfterFiveMisses) {
    engine::LogCapture log;
    controller_->Start();
    for (int i = 0; i < 4; ++i) controller_->FixedUpdate();
    EXPECT_EQ(log.CountContaining("CameraController: No object with TrainController found in the scene."), 0);
    // The warning must not come within the first four steps, and the hundred that follow must add
    // exactly one.
    for (int i = 0; i < 100; ++i) controller_->FixedUpdate();
    EXPECT_EQ(log.CountContaining("CameraController: No object with TrainController found in the scene."), 1)
        << "a warning that could repeat every frame is logged once";

    // The search must go on after the warning was logged, so a train that appears late is still
    // found.
    LevelOfWidth(28);
    GameObject* train = MakeTrain({1, 0, 1});
    controller_->FixedUpdate();  // look-up
    EXPECT_EQ(controller_->FollowedTrain(), train->transform());
    controller_->FixedUpdate();  // follow, metrics
    EXPECT_TRUE(controller_->HasCalculatedMetrics());
    // Columns 0 to 27 have their middle at 27 / 2 = 13.5.
    EXPECT_FLOAT_EQ(controller_->LevelCenterX(), 13.5f);

    // The next level: a new train, new metrics.
    engine::DestroyImmediate(train);
    // The old builder has to go as well, or the search for the metrics could still come upon the
    // 28-wide level.
    engine::DestroyImmediate(engine::FindObjectOfType<LevelBuilder>()->gameObject());
    LevelOfWidth(40);
    GameObject* next = MakeTrain({2, 0, 2});
    controller_->FixedUpdate();
    EXPECT_EQ(controller_->FollowedTrain(), next->transform());
    // The step that finds the new train also drops the old level's metrics; the step after it
    // measures the new level.
    EXPECT_FALSE(controller_->HasCalculatedMetrics());
    controller_->FixedUpdate();
    EXPECT_FLOAT_EQ(controller_->LevelGridWidth(), 40.0f);
}

TEST_F(FollowCamera, EnvironmentChildrenServeAsMetricsWhenNoLevelIsKnown) {
    GameObject* environment = GameObject::Create("Level_Environment");
    // The centre is the middle between the outermost children, (-2 + 4) / 2 = 1, and not their
    // mean of about 1.67. They span only 6 units, so the width is raised to its minimum of 10.
    for (float x : {-2.0f, 3.0f, 4.0f}) {
        GameObject* child = GameObject::Create("Tile");
        child->transform()->SetParent(environment->transform(), false);
        child->transform()->SetLocalPosition({x, 0, 0});
    }
    MakeTrain({0, 0, 0});
    controller_->Start();
    controller_->FixedUpdate();
    controller_->FixedUpdate();
    EXPECT_FLOAT_EQ(controller_->LevelCenterX(), 1.0f);
    EXPECT_FLOAT_EQ(controller_->LevelGridWidth(), 10.0f);  // at least 10
}

TEST_F(FollowCamera, BackgroundTakesTheTerrainColourWithFullAlpha) {
    auto material = std::make_unique<engine::Material>();
    // The material's alpha of 0.4 must not reach the camera, whose background stays opaque.
    material->SetColor("_BaseColor", engine::Color{0.2f, 0.6f, 0.3f, 0.4f});
    controller_->terrainMaterial = material.get();
    controller_->Start();
    controller_->Update();
    EXPECT_FLOAT_EQ(camera_->backgroundColor.r, 0.2f);
    EXPECT_FLOAT_EQ(camera_->backgroundColor.g, 0.6f);
    EXPECT_FLOAT_EQ(camera_->backgroundColor.a, 1.0f);
    // The material is destroyed when this test body ends, before the fixture is torn down, so the
    // controller must not keep pointing to it.
    controller_->terrainMaterial = nullptr;
}

}  // namespace
}  // namespace Velmor::Quenderholt
