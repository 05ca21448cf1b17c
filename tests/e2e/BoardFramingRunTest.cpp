// Every shipped level's board is framed whole in the part of the screen that the heads-up display and the
// test banner leave free, at the reference and the half size: nothing of the board hides under them, and
// the board fills that part instead of leaving a band of empty ground above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CameraController.h"
#include "EmptyZones.h"
#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "Monetization/Providers/Dummy/DummyAdController.h"
#include "ScreensWorld.h"
#include "UI/UIGameplay.h"
#include "engine/render/Camera.h"

namespace Velmor::Quenderholt::e2e {
namespace {

struct ScreenRect {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    void Add(engine::Vector2 p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
};

class BoardFraming : public ScreensWorld, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    EmptyZones emptyZones_;

    static ScreenRect RectOf(const engine::Component* c) {
        engine::Vector3 corners[4];
        static_cast<const engine::RectTransform*>(c->transform())->GetWorldCorners(corners);
        ScreenRect r;
        for (const auto& p : corners) r.Add({p.x, p.y});
        return r;
    }
    // The board's outline (cell edges) as the game camera draws it.
    static ScreenRect BoardOnScreen(const LevelData& level, float tile) {
        const engine::Camera* camera = engine::FindObjectOfType<CameraController>()->GetComponent<engine::Camera>();
        ScreenRect r;
        for (float x : {-0.5f, level.gridSizeX - 0.5f}) {
            for (float z : {-0.5f, level.gridSizeY - 0.5f}) {
                const engine::Vector3 p = camera->WorldToScreenPoint({x * tile, 0.0f, z * tile});
                r.Add({p.x, p.y});
            }
        }
        return r;
    }
    std::string File(const std::string& name) const {
        std::filesystem::create_directories("screens-output");
        return "screens-output/board_" + name + "_" + std::to_string(width_) + "x" + std::to_string(height_) + ".png";
    }
};

TEST_P(BoardFraming, EveryLevelsBoardFillsTheFreeAreaBetweenTheHudAndTheBanner) {
    StartGame(GetParam().first, GetParam().second, 0);
    auto* db = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
    ASSERT_NE(db, nullptr);
    for (int i = 0; i < static_cast<int>(db->allLevels.size()); ++i) {
        const LevelData* level = db->allLevels[static_cast<size_t>(i)];
        SCOPED_TRACE(level->Name());
        LevelManager::Instance()->LoadLevel(i);
        RunFor(1.5);  // the camera eases onto the new level
        if (render_) Shoot(File(level->Name()));
        UIGameplay* hud = UIManager::Instance()->GameplayPanel();
        float hudBottom = static_cast<float>(height_), freeBottom = 0.0f;
        for (const engine::Component* c : {static_cast<engine::Component*>(hud->settingsButton.Get()),
                                           static_cast<engine::Component*>(hud->levelUIText.Get()),
                                           static_cast<engine::Component*>(hud->passengerCountBar.Get())})
            hudBottom = std::min(hudBottom, RectOf(c).minY);
        freeBottom = std::max(freeBottom, RectOf(hud->stationButton.Get()).maxY);
        for (auto* ads : engine::FindObjectsOfType<Monetization::DummyAdController>(false))
            if (ads->BannerObject()->ActiveInHierarchy()) freeBottom = std::max(freeBottom, RectOf(ads->BannerObject()->transform()).maxY);
        const float tile = engine::FindObjectOfType<LevelBuilder>()->worldTileSize;
        const ScreenRect board = BoardOnScreen(*level, tile);
        // Clear of the heads-up display, the banner and the Trains button, and of the screen's sides.
        EXPECT_GE(board.minY, freeBottom - 1.0f);
        EXPECT_LE(board.maxY, hudBottom + 1.0f);
        EXPECT_GE(board.minX, 0.0f);
        EXPECT_LE(board.maxX, static_cast<float>(width_));
        // And as large as that allows: it spans the free height or, for a wide board, the screen's width.
        const bool fillsHeight = board.maxY - board.minY >= 0.93f * (hudBottom - freeBottom);
        const bool fillsWidth = board.maxX - board.minX >= 0.93f * static_cast<float>(width_);
        EXPECT_TRUE(fillsHeight || fillsWidth) << "board x " << board.minX << ".." << board.maxX << ", y " << board.minY
                                               << ".." << board.maxY << "; free y " << freeBottom << ".." << hudBottom;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardFraming, ::testing::Values(std::pair{1080, 1920}, std::pair{540, 960}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
