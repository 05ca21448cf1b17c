// Built levels drawn offscreen from straight above: the rail tiles show rails and sleepers over the grass,
// the empty tiles show grass, and each sea's shore lies right outside the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "LevelBuilder.h"
#include "LevelData.h"
#include "LevelDatabase.h"
#include "OffscreenAssetsFixture.h"
#include "support/EngineFixture.h"
#include "support/OffscreenRenderer.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"

namespace Velmor::Quenderholt {
namespace {

class LevelScreenshot : public OffscreenAssetsFixture<270, 480> {
protected:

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
        const float halfH = orthoSize_, halfW = orthoSize_ * kWidth / static_cast<float>(kHeight);
        return {(0.5f + (worldX - centre_.x) / (2 * halfW)) * kWidth, (0.5f + (worldZ - centre_.y) / (2 * halfH)) * kHeight};
    }
    const uint8_t* PixelAt(float worldX, float worldZ) const {
        const engine::Vector2 p = Screen(worldX, worldZ);
        const int x = std::clamp(static_cast<int>(p.x), 0, kWidth - 1), y = std::clamp(static_cast<int>(p.y), 0, kHeight - 1);
        return &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    }

    // Builds the level once and draws it from straight above, centred on the board, into `file`.
    void BuildAndShootFromAbove(LevelData* level, float orthoSize, const std::string& file) {
        if (!builder_) {
            builder_ = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
            engine::GameObject* sun = engine::GameObject::Create("Sun");
            sun->transform()->SetEulerAngles({60, -30, 0});
            sun->AddComponent<engine::Light>();
            engine::GameObject* cameraObject = engine::GameObject::Create("Camera");
            cameraObject->transform()->SetEulerAngles({90, 0, 0});
            camera_ = cameraObject->AddComponent<engine::Camera>();
            camera_->orthographic = true;
            camera_->backgroundColor = {0.1f, 0.1f, 0.3f, 1};
        }
        builder_->BuildLevel(level);
        orthoSize_ = orthoSize;
        centre_ = {level->gridSizeX * 0.5f, level->gridSizeY * 0.5f};
        camera_->orthographicSize = orthoSize;
        camera_->transform()->SetPosition({centre_.x, 30, centre_.y});
        render_->RequestScreenshot(file);
        Frames(1);
        pixels_ = render_->ReadFramebuffer();
        ASSERT_EQ(pixels_.size(), static_cast<size_t>(kWidth * kHeight * 4));
        RecordProperty("screenshot", file);
    }

    LevelBuilder* builder_ = nullptr;
    engine::Camera* camera_ = nullptr;
    float orthoSize_ = 10.0f;
    engine::Vector2 centre_{0.0f};
    std::vector<uint8_t> pixels_;
};

TEST_F(LevelScreenshot, FirstLevelShowsItsRailsOverTheGrass) {
    LevelData* level = engine::AssetDatabase::Load<LevelData>("Level_01");
    ASSERT_NE(level, nullptr);
    BuildAndShootFromAbove(level, 10.0f, ::testing::TempDir() + "level_01_top.png");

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

namespace Velmor::Quenderholt {
namespace {

// Every shipped level from above: just outside each edge that has a sea, the sea's sandy shore shows (not its
// water lying over the board, nor the sky of a gap).
TEST_F(LevelScreenshot, EverySeaShowsItsShoreRightOutsideTheBoard) {
    auto* database = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
    ASSERT_NE(database, nullptr);
    auto sandy = [](const uint8_t* p) { return p[0] > 120 && p[0] > p[2] + 30; };
    for (LevelData* level : database->allLevels) {
        SCOPED_TRACE(level->Name());
        const float sx = static_cast<float>(level->gridSizeX), sy = static_cast<float>(level->gridSizeY);
        // The board and a few tiles beyond its near and far edges fill the picture.
        const float orthoSize = std::max(sy * 0.5f + 4.0f, (sx * 0.5f + 1.0f) * kHeight / static_cast<float>(kWidth));
        BuildAndShootFromAbove(level, orthoSize, ::testing::TempDir() + level->Name() + "_top.png");
        const auto placement = level->seaPlacement;
        const bool nearSea = placement == EnvironmentExtraPlacement::BottomOnly || placement == EnvironmentExtraPlacement::Both;
        const bool farSea = placement == EnvironmentExtraPlacement::TopOnly || placement == EnvironmentExtraPlacement::Both;
        const float shoreOffset = 0.75f;  // the middle of a shore 1.5 tiles deep, several pixels at any zoom
        for (float x : {sx * 0.25f, sx * 0.5f, sx * 0.75f}) {
            if (nearSea) {
                EXPECT_TRUE(sandy(PixelAt(x, -shoreOffset))) << "near edge at x " << x;
            }
            if (farSea) {
                EXPECT_TRUE(sandy(PixelAt(x, sy + shoreOffset))) << "far edge at x " << x;
            }
        }
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
