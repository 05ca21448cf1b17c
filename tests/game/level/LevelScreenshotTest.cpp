// One built level drawn offscreen from straight above: the rail tiles show rails and sleepers over the
// grass, the empty tiles show grass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LevelBuilder.h"
#include "LevelData.h"
#include "support/EngineFixture.h"
#include "support/OffscreenRenderer.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"

namespace Velmor::Quenderholt {
namespace {

class LevelScreenshot : public testing_support::EngineFixture {
protected:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;

    void SetUp() override {
        EngineFixture::SetUp();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), kWidth, kHeight);
        if (!offscreen.renderer) GTEST_SKIP() << "no offscreen GL context: " << offscreen.error;
        render_ = offscreen.renderer;
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    }

    // The share of pixels in one tile that are not grass-green.
    float NonGrassShare(int cellX, int cellY) const {
        int x0 = static_cast<int>(Screen(cellX + 0.1f, 0).x), x1 = static_cast<int>(Screen(cellX + 0.9f, 0).x);
        int y0 = static_cast<int>(Screen(0, cellY + 0.1f).y), y1 = static_cast<int>(Screen(0, cellY + 0.9f).y);
        int total = 0, other = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
                ++total;
                other += !(p[1] > p[0] + 20 && p[1] > p[2] + 20);
            }
        }
        return total ? static_cast<float>(other) / static_cast<float>(total) : 0.0f;
    }
    engine::Vector2 Screen(float worldX, float worldZ) const {
        const float halfH = kOrthoSize, halfW = kOrthoSize * kWidth / static_cast<float>(kHeight);
        return {(0.5f + (worldX - centre_.x) / (2 * halfW)) * kWidth, (0.5f + (worldZ - centre_.y) / (2 * halfH)) * kHeight};
    }

    static constexpr float kOrthoSize = 10.0f;
    engine::RenderModule* render_ = nullptr;
    engine::Vector2 centre_{0.0f};
    std::vector<uint8_t> pixels_;
};

TEST_F(LevelScreenshot, FirstLevelShowsItsRailsOverTheGrass) {
    LevelData* level = engine::AssetDatabase::Load<LevelData>("Level_01");
    ASSERT_NE(level, nullptr);
    auto* builder = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
    builder->BuildLevel(level);

    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({60, -30, 0});
    sun->AddComponent<engine::Light>();

    centre_ = {level->gridSizeX * 0.5f, level->gridSizeY * 0.5f};
    engine::GameObject* cameraObject = engine::GameObject::Create("Camera");
    cameraObject->transform()->SetPosition({centre_.x, 30, centre_.y});
    cameraObject->transform()->SetEulerAngles({90, 0, 0});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kOrthoSize;
    camera->backgroundColor = {0.1f, 0.1f, 0.3f, 1};

    const std::string file = ::testing::TempDir() + "level_01_top.png";
    render_->RequestScreenshot(file);
    Frames(1);
    pixels_ = render_->ReadFramebuffer();
    ASSERT_EQ(pixels_.size(), static_cast<size_t>(kWidth * kHeight * 4));
    RecordProperty("screenshot", file);

    struct Cell {
        int x, y;
    };
    for (Cell rail : {Cell{1, 3}, Cell{1, 4}, Cell{1, 5}, Cell{2, 2}, Cell{3, 2}, Cell{7, 10}, Cell{9, 8}, Cell{5, 2}}) {
        EXPECT_GT(NonGrassShare(rail.x, rail.y), 0.15f) << "rail tile " << rail.x << ", " << rail.y;
    }
    for (Cell grass : {Cell{7, 2}, Cell{3, 11}, Cell{8, 4}, Cell{2, 7}}) {
        EXPECT_LT(NonGrassShare(grass.x, grass.y), 0.05f) << "grass tile " << grass.x << ", " << grass.y;
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
