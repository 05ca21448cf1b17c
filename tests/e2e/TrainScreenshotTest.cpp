// The running game drawn offscreen through the game scene's own follow camera: a train with wagons on the
// rails, a train in the middle of its crash, and every shipped level framed by the camera. The pictures
// are kept for review under test-output/ next to the test program (the build tree).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CameraController.h"
#include "LevelData.h"
#include "LevelManager.h"
#include "EmptyZones.h"
#include "TrainWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "support/OffscreenRenderer.h"

namespace Velmor::Quenderholt::e2e {
namespace {

namespace fs = std::filesystem;

// Pictures of the train alone: no pickup holds or grows it.
class TrainScreenshot : public TrainWorld {
protected:
    EmptyZones emptyZones_;
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    void SetUp() override {
        TrainWorld::SetUp();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), kWidth, kHeight);
        if (!offscreen.renderer) GTEST_SKIP() << "no offscreen GL context: " << offscreen.error;
        render_ = offscreen.renderer;
        outputDir_ = testing_support::ScreenshotDir("train");
    }

    engine::Camera* GameCamera() const { return engine::Camera::main(); }

    // Draws the next frame into `name` under the output folder and keeps its pixels.
    void Shoot(const std::string& name) {
        const fs::path file = outputDir_ / name;
        render_->RequestScreenshot(file.string());
        Frames(1);
        pixels_ = render_->ReadFramebuffer();
        ASSERT_EQ(pixels_.size(), static_cast<size_t>(kWidth * kHeight * 4));
        ASSERT_TRUE(fs::exists(file)) << file;
        RecordProperty(name, file.string());
    }

    // Pixels within `radius` of where the camera shows `world` whose colour is that of `material` under
    // some light: the same hue, a brightness from shadow to highlight.
    int PixelsOfMaterialNear(const engine::Vector3& world, const char* material, int radius) const {
        const auto* m = engine::AssetDatabase::Load<engine::Material>(material);
        if (!m) return -1;
        const engine::Color c = m->GetColor("_BaseColor");
        const float sum = c.r + c.g + c.b;
        const engine::Vector3 screen = GameCamera()->WorldToScreenPoint(world);
        if (screen.z <= 0.0f) return 0;
        int count = 0;
        for (int y = static_cast<int>(screen.y) - radius; y <= static_cast<int>(screen.y) + radius; ++y) {
            for (int x = static_cast<int>(screen.x) - radius; x <= static_cast<int>(screen.x) + radius; ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
                const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f, s = r + g + b;
                if (s < 0.15f || s < 0.4f * sum || s > 1.5f * sum) continue;
                if (std::fabs(r / s - c.r / sum) < 0.06f && std::fabs(g / s - c.g / sum) < 0.06f &&
                    std::fabs(b / s - c.b / sum) < 0.06f) {
                    ++count;
                }
            }
        }
        return count;
    }

    // Every car of the train shows its red body and dark roof where the camera puts it (seen from above,
    // a wagon is mostly roof).
    void ExpectEveryCarDrawn() const {
        const auto& cars = Train()->TrainSegments();
        for (size_t k = 0; k < cars.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "car " << k << " at " << Describe(cars[k].Get()));
            const engine::Vector3 top = cars[k]->Position() + engine::Vector3(0, 0.5f, 0);
            const int red = PixelsOfMaterialNear(top, "Mat_LocoRed", 6), dark = PixelsOfMaterialNear(top, "Mat_LocoDark", 6);
            EXPECT_GE(red + dark, 20) << red << " red, " << dark << " dark";
            EXPECT_GE(dark, 4);
        }
    }

    // Adds one wagon behind the train, named by its place, as the passenger zones add them.
    void AddWagon() {
        Train()->AddNewWagon(false);
        const auto& cars = Train()->TrainSegments();
        cars.back()->gameObject()->SetName("Wagon_" + std::to_string(cars.size() - 1));
    }

    engine::RenderModule* render_ = nullptr;
    fs::path outputDir_;
    std::vector<uint8_t> pixels_;
};

TEST_F(TrainScreenshot, ARunningTrainWithFiveWagonsOnLevel01) {
    ASSERT_NE(StartOnLevel(LevelIndex("Level_01")), nullptr);
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
    for (int k = 0; k < 5; ++k) {
        AddWagon();
        ASSERT_TRUE(DriveLeg('F').reachedStopper);
    }
    ASSERT_EQ(Train()->TrainSegments().size(), 6u);
    Train()->ExecutePathTransition(PathFor('F'));
    RunFor(1.0);
    ASSERT_TRUE(Train()->HasStartedMoving());
    Shoot("level_01_five_wagons.png");
    ExpectEveryCarDrawn();
    // The locomotive wears its skin: its red body shows from above, as a wagon's does not.
    EXPECT_GE(PixelsOfMaterialNear(Train()->transform()->Position() + engine::Vector3(0, 0.5f, 0), "Mat_LocoRed", 6), 10);
}

TEST_F(TrainScreenshot, ATrainInTheMiddleOfItsCrash) {
    ASSERT_NE(StartOnLevel(LevelIndex("Level_01")), nullptr);
    ASSERT_TRUE(RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); }));
    for (int legs = 0; legs < 60 && Train()->IsWaitingAtStopper(); ++legs) {
        AddWagon();
        DriveLeg('F');
    }
    ASSERT_TRUE(Train()->IsCrashed());
    RunFor(0.25);  // inside the shake and the crash particles, before the defeat
    Shoot("level_01_crash.png");
    ExpectEveryCarDrawn();
}

// The follow camera holds every shipped level's width on screen: once it has settled on the train, the
// board's left and right edges at the train's depth and the train itself lie inside the picture.
TEST_F(TrainScreenshot, TheFollowCameraFramesEveryShippedLevel) {
    const int count = ShippedLevelCount();
    ASSERT_GT(count, 0);
    for (int level = 0; level < count; ++level) {
        TearDown();
        SetUp();
        TrainController* train = StartOnLevel(level);
        ASSERT_NE(train, nullptr);
        LevelData* data = LevelManager::Instance()->CurrentLevelData();
        ASSERT_NE(data, nullptr);
        SCOPED_TRACE(data->Name());
        RunUntil(30.0, [&] { return Train()->IsWaitingAtStopper(); });
        RunFor(3.0);  // the camera eases in
        Shoot(data->Name() + "_camera.png");
        engine::Camera* camera = GameCamera();
        ASSERT_NE(camera, nullptr);
        const engine::Vector3 t = Train()->transform()->Position();
        const float left = -0.5f, right = static_cast<float>(data->gridSizeX) - 0.5f;  // tile centres at whole units
        for (const engine::Vector3& p : {t, engine::Vector3(left, 0, t.z), engine::Vector3(right, 0, t.z)}) {
            const engine::Vector3 s = camera->WorldToScreenPoint(p);
            EXPECT_GT(s.z, 0.0f);
            EXPECT_GE(s.x, 0.0f) << p.x << ", " << p.z;
            EXPECT_LE(s.x, static_cast<float>(kWidth)) << p.x << ", " << p.z;
            EXPECT_GE(s.y, 0.0f) << p.x << ", " << p.z;
            EXPECT_LE(s.y, static_cast<float>(kHeight)) << p.x << ", " << p.z;
        }
        ExpectEveryCarDrawn();
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
