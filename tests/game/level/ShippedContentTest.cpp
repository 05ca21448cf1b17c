// The shipped level content: the catalogue, templates, palettes and levels load without errors, every
// level builds into a standing level, and the track templates put their rail ends where the maps expect.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CoinsSpawner.h"
#include "IntersectionManager.h"
#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "PassengerSpawnerZone.h"
#include "ProjectSetting.h"
#include "Rails.h"
#include "TrainController.h"
#include "support/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Vector3;

// The zone's side rule: a rail point (active when the level is built) within the detector band outside an edge.
bool HasRailBesideASide(PassengerSpawnerZone& zone, engine::GameObject* root) {
    const float band = static_cast<float>(zone.CurrentConfig()->gridSizedDetector);
    const float hx = zone.zoneSize.x / 2, hz = zone.zoneSize.y / 2;
    for (Rails* r : root->GetComponentsInChildren<Rails>(false)) {
        const Vector3 p = r->DestinationPoint() - zone.transform()->Position();
        const float x = std::abs(p.x), z = std::abs(p.z);
        if ((x >= hx && x <= hx + band && z <= hz) || (z >= hz && z <= hz + band && x <= hx)) return true;
    }
    return false;
}

class ShippedContent : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::LogCapture log;
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        for (const auto& line : log.Lines()) {
            if (line.level != engine::LogLevel::Error) continue;
            for (const char* mine : {"elements/", "templates/level/", "levels/", "materials/", "LevelDatabase",
                                     "ColorPresetDatabase", "scenes/Game"}) {
                EXPECT_EQ(line.text.find(mine), std::string::npos) << line.text;
            }
        }
        database_ = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        ASSERT_NE(database_, nullptr);
        builder_ = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
    }

    LevelDatabase* database_ = nullptr;
    LevelBuilder* builder_ = nullptr;
};

TEST_F(ShippedContent, DatabaseListsTenLevelsPalettesAndCatalogues) {
    ASSERT_EQ(database_->allLevels.size(), 10u);
    int gold = 0;
    for (LevelData* level : database_->allLevels) {
        ASSERT_NE(level, nullptr);
        if (level->isGoldRailLevel) {
            ++gold;
            EXPECT_FALSE(level->coinConfigs.empty()) << level->Name();
        }
    }
    EXPECT_GE(gold, 2);
    EXPECT_FALSE(database_->allLevels[0]->isGoldRailLevel);

    ColorPresetDatabase* presets = database_->colorPresetDatabase;
    ASSERT_NE(presets, nullptr);
    int ordinary = 0, goldPresets = 0;
    for (const ColorPalettePreset& p : presets->presets) {
        (p.isGoldRailPreset ? goldPresets : ordinary)++;
        EXPECT_EQ(p.colors.size(), database_->availableColors.size()) << p.presetName;
    }
    EXPECT_GE(ordinary, 3);
    EXPECT_EQ(goldPresets, 1);
    for (LevelElement* color : database_->availableColors) {
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->category, ElementCategory::Color) << color->Name();
        EXPECT_NE(color->material, nullptr) << color->Name();
    }

    // The shipped settings asset, found by name as the game finds it, and the only one.
    ProjectSetting* settings = ProjectSetting::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings, engine::AssetDatabase::Load<ProjectSetting>("ProjectSetting"));
    EXPECT_EQ(engine::AssetDatabase::FindAll<ProjectSetting>().size(), 1u);
    EXPECT_TRUE(settings->autoLoadInitializer);
    LevelElement* trains = settings->GetTrainSkinData();
    ASSERT_NE(trains, nullptr);
    EXPECT_GE(trains->trainSkins.size(), 2u);
    for (const auto& skin : trains->trainSkins) EXPECT_TRUE(skin.modelPrefab) << skin.id;
    LevelElement* wagons = settings->GetWagonSkinData();
    ASSERT_NE(wagons, nullptr);
    bool goldWagon = false;
    for (const auto& skin : wagons->wagonSkins) {
        EXPECT_TRUE(skin.wagonPrefab) << skin.id;
        goldWagon |= skin.isGoldRailWagon;
    }
    EXPECT_TRUE(goldWagon);
    LevelElement* passengers = settings->GetPassengerData();
    ASSERT_NE(passengers, nullptr);
    EXPECT_GE(passengers->passengersPrefabs.size(), 2u);
    EXPECT_NE(settings->FindElementByName("Sea"), nullptr);
    EXPECT_NE(settings->FindElementByName("Rock"), nullptr);
    EXPECT_NE(engine::AssetDatabase::FindScene(1), nullptr);
}

TEST_F(ShippedContent, EveryLevelBuildsWithATrainStoppersAndItsGoalReachable) {
    for (LevelData* level : database_->allLevels) {
        SCOPED_TRACE(level->Name());
        builder_->BuildLevel(level);
        engine::GameObject* root = builder_->gameObject();
        EXPECT_EQ(root->GetComponentsInChildren<TrainController>(true).size(), 1u);
        int stoppers = 0;
        for (Rails* r : root->GetComponentsInChildren<Rails>(true)) {
            if (r->railType != Rails::RailType::Stopper) continue;
            ++stoppers;
            EXPECT_TRUE(r->pathForward || r->pathRight || r->pathLeft);
            EXPECT_TRUE(r->bigCircle && r->smallCircle);
            // The references point into this copy, not into the template.
            if (r->pathForward) {
                EXPECT_TRUE(r->pathForward->gameObject()->IsInLoadedScene());
            }
        }
        EXPECT_GE(stoppers, 4);
        // A crossing or junction lists every stopper of its piece, so a train crossing it ignores the far ones.
        for (IntersectionManager* im : root->GetComponentsInChildren<IntersectionManager>(true)) {
            size_t own = 0;
            for (Rails* r : im->GetComponentsInChildren<Rails>(true)) own += r->railType == Rails::RailType::Stopper;
            EXPECT_GE(own, 3u);
            EXPECT_EQ(im->intersectionStoppers.size(), own);
            for (const auto& s : im->intersectionStoppers) {
                ASSERT_TRUE(s);
                EXPECT_TRUE(s->transform()->IsChildOf(*im->transform()));
            }
        }
        auto zones = root->GetComponentsInChildren<PassengerSpawnerZone>(true);
        auto coins = root->GetComponentsInChildren<CoinsSpawner>(true);
        if (level->isGoldRailLevel) {
            int fill = 0;
            for (CoinsSpawner* c : coins) fill += c->fillAmount;
            EXPECT_GE(fill, level->maximumPassengers);
            EXPECT_TRUE(zones.empty());
        } else {
            EXPECT_FALSE(zones.empty());
            // Only passengers of a zone with a rail in the band beside one of its sides can ever board.
            int capacity = 0;
            for (PassengerSpawnerZone* z : zones) {
                if (HasRailBesideASide(*z, root)) {
                    capacity += z->CurrentConfig()->spawnCount;
                } else {
                    ADD_FAILURE() << z->gameObject()->Name() << " has no rail beside it";
                }
            }
            EXPECT_GE(capacity, level->maximumPassengers);
        }
    }
}

// Every sea lies wholly beyond its board edge and reaches it, so its water and shore never share the board's
// ground; every rock stands on a ground surface rather than in the air beyond the board.
TEST_F(ShippedContent, SeasMeetTheBoardEdgeAndRocksStandOnGround) {
    constexpr float kEdge = 0.01f;
    for (LevelData* level : database_->allLevels) {
        SCOPED_TRACE(level->Name());
        builder_->BuildLevel(level);
        const float depth = static_cast<float>(level->gridSizeY) * builder_->worldTileSize;
        // The ground the props may stand on: the board's own pieces and the props' flat parts.
        std::vector<engine::Bounds> grounds;
        for (engine::MeshRenderer* r : builder_->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            const engine::Bounds b = r->bounds();
            if (b.Max().y > -0.1f && b.Max().y < 0.05f && b.Size().y < 0.6f) grounds.push_back(b);
        }
        auto standsOnGround = [&](const engine::Bounds& b) {
            for (const engine::Bounds& g : grounds) {
                if (std::abs(b.center.x - g.center.x) <= g.extents.x && std::abs(b.center.z - g.center.z) <= g.extents.z &&
                    b.Min().y <= g.Max().y + kEdge)
                    return true;
            }
            return false;
        };

        int seas = 0, rocks = 0;
        for (engine::Transform* child : builder_->transform()->Children()) {
            const std::string& name = child->gameObject()->Name();
            const bool sea = name.starts_with("Sea"), rock = name.starts_with("Rock");
            if (!sea && !rock) continue;
            (sea ? seas : rocks)++;
            const bool nearSide = child->Position().z < depth * 0.5f;
            float reach = nearSide ? -1e9f : 1e9f;  // the prop's point closest to the board
            const auto parts = child->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true);
            for (engine::MeshRenderer* r : parts) {
                const engine::Bounds b = r->bounds();
                reach = nearSide ? std::max(reach, b.Max().z) : std::min(reach, b.Min().z);
                if (!rock) continue;
                // A part rests on the ground or on another part of the prop (moss on a boulder).
                const engine::Vector3 foot(b.center.x, b.Min().y, b.center.z);
                bool supported = standsOnGround(b);
                for (engine::MeshRenderer* other : parts) supported |= other != r && other->bounds().Contains(foot);
                EXPECT_TRUE(supported) << name << "/" << r->gameObject()->Name() << " floats at " << b.center.x << ", "
                                       << b.center.y << ", " << b.center.z;
            }
            if (nearSide) {
                EXPECT_LE(reach, kEdge) << name << " reaches into the board";
            } else {
                EXPECT_GE(reach, depth - kEdge) << name << " reaches into the board";
            }
            if (sea) {
                EXPECT_NEAR(reach, nearSide ? 0.0f : depth, kEdge) << name << " leaves a gap before the board";
            }
        }
        const auto count = [](EnvironmentExtraPlacement p) {
            return p == EnvironmentExtraPlacement::Both ? 2 : p == EnvironmentExtraPlacement::None ? 0 : 1;
        };
        const int copies = level->gridSizeX > LevelBuilder::EnvironmentReferenceGridSizeX ? 2 : 1;
        EXPECT_EQ(seas, count(level->seaPlacement) * copies);
        EXPECT_EQ(rocks, count(level->rocksPlacement) * copies);
    }
}

TEST_F(ShippedContent, TrackTemplatesPutTheirRailEndsOnTheTileEdges) {
    // Each element alone on cell 0, unturned; world positions of the rail points that must meet the
    // neighbouring tiles (as the map tool's connection table assumes).
    struct Case {
        const char* element;
        std::vector<Vector3> edgePoints;
    };
    const Case cases[] = {
        {"Rail_Straight", {{0.5f, 0, 0}, {0.5f, 0, 1}}},
        {"Rail_Curve", {{0.5f, 0, 0}, {1, 0, 0.5f}}},
        {"Junction_3Way", {{1.5f, 0, 0}, {1.5f, 0, 3}, {3, 0, 1.5f}, {0, 0, 1.5f}}},
        {"Junction_ForwardRight", {{1.5f, 0, 0}, {1.5f, 0, 3}, {3, 0, 1.5f}}},
        {"Junction_ForwardLeft", {{1.5f, 0, 0}, {1.5f, 0, 3}, {0, 0, 1.5f}}},
        {"Junction_Fork", {{1.5f, 0, 0}, {3, 0, 1.5f}, {0, 0, 1.5f}}},
        {"Intersection_Cross", {{1.5f, 0, 0}, {1.5f, 0, 3}, {3, 0, 1.5f}, {0, 0, 1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto* level = static_cast<LevelData*>(engine::AssetDatabase::Add(std::make_unique<LevelData>()));
        level->gridSizeX = 3;
        level->gridSizeY = 3;
        level->gridCells.assign(9, nullptr);
        level->gridCells[0] = engine::AssetDatabase::Load<LevelElement>(c.element);
        ASSERT_NE(level->gridCells[0], nullptr);
        builder_->BuildLevel(level);
        auto points = builder_->gameObject()->GetComponentsInChildren<Rails>(true);
        for (const Vector3& edge : c.edgePoints) {
            bool found = false;
            for (Rails* r : points) found |= glm::distance(r->DestinationPoint(), edge) < 1e-3f;
            EXPECT_TRUE(found) << edge.x << ", " << edge.z;
        }
        // Neighbouring points of one track are at most about half a tile apart.
        for (Rails* r : points) {
            float nearest = 1e9f;
            for (Rails* o : points) {
                if (o != r) nearest = std::min(nearest, glm::distance(r->DestinationPoint(), o->DestinationPoint()));
            }
            EXPECT_LE(nearest, 0.55f) << r->gameObject()->Name();
        }
    }
}

// A path point on a stopper is switched off as a duplicate when the path is taken (and a halt there
// switches off what lies within 0.2): a path that ended on its exit stopper lost its last point and left
// the turn at a chord's heading. Each path ends past its exit stopper, short of the next tile's first point.
TEST_F(ShippedContent, JunctionPathsKeepTheirPointsClearOfEveryStopper) {
    for (const char* element : {"Junction_3Way", "Junction_ForwardRight", "Junction_ForwardLeft", "Junction_Fork",
                                "Intersection_Cross"}) {
        SCOPED_TRACE(element);
        auto* level = static_cast<LevelData*>(engine::AssetDatabase::Add(std::make_unique<LevelData>()));
        level->gridSizeX = 3;
        level->gridSizeY = 3;
        level->gridCells.assign(9, nullptr);
        level->gridCells[0] = engine::AssetDatabase::Load<LevelElement>(element);
        ASSERT_NE(level->gridCells[0], nullptr);
        builder_->BuildLevel(level);
        const auto pieces = builder_->gameObject()->GetComponentsInChildren<Rails>(true);
        for (Rails* stopper : pieces) {
            if (stopper->railType != Rails::RailType::Stopper) continue;
            for (const auto& path : {stopper->pathForward, stopper->pathRight, stopper->pathLeft}) {
                if (!path) continue;
                for (Rails* point : path->gameObject()->GetComponentsInChildren<Rails>(true)) {
                    for (Rails* other : pieces) {
                        if (other->railType != Rails::RailType::Stopper) continue;
                        EXPECT_GT(glm::distance(point->DestinationPoint(), other->DestinationPoint()), 0.2f)
                            << path->gameObject()->Name() << "/" << point->gameObject()->Name() << " on "
                            << other->gameObject()->Name();
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
