// The builder's later steps: river ends continued past the edge, the train, merged passenger zones, and
// the sea and rocks props.
#include <gtest/gtest.h>

#include <algorithm>

#include "PassengerSpawnerZone.h"
#include "ProjectSetting.h"
#include "TrainController.h"
#include "LevelTestWorld.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Vector3;
using leveltest::Near;

class BuilderExtras : public leveltest::LevelWorld {
protected:
    std::vector<float> Along(std::string_view prefix, int axis) const {
        std::vector<float> out;
        for (auto* go : Built(prefix)) out.push_back(go->transform()->Position()[axis]);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(BuilderExtras, LoneStraightRiverRunsOffBothWays) {
    LevelElement* river = Element("River_Straight", ElementCategory::Environment);
    LevelData* level = Level(10, 1);
    Put(level, 5, 0, river);
    builder_->BuildLevel(level);
    std::vector<float> zs = Along("Piece", 2);
    ASSERT_EQ(zs.size(), 31u);  // the piece and fifteen copies on each side
    for (int k = 1; k <= 15; ++k) {
        EXPECT_NEAR(zs[static_cast<size_t>(15 - k)], 0.5f - static_cast<float>(k), 1e-4f);
        EXPECT_NEAR(zs[static_cast<size_t>(15 + k)], 0.5f + static_cast<float>(k), 1e-4f);
    }
    for (auto* go : Built("Piece")) EXPECT_NEAR(go->transform()->Position().x, 5.5f, 1e-4f);
}

TEST_F(BuilderExtras, RiverEndsClosedByANeighbourWithinReachGetNoCopies) {
    LevelElement* straight = Element("river_straight_a", ElementCategory::Environment);  // names ignore case
    LevelElement* corner = Element("River_Corner", ElementCategory::Environment);
    struct Case {
        int cornerX, cornerY;
        size_t expectedPieces;
    };
    // Straight at (2, 2), flowing along Z. A corner right beyond it, one up to 8 tiles beyond its end and
    // one tile aside, closes that end; one too far or too far aside does not.
    const Case cases[] = {
        {2, 3, 2 + 15},       // directly beyond (+Z end closed, -Z end open)
        {3, 10, 2 + 15},      // 8 tiles beyond the end (distance along 8.0 <= 0.5 + 8), 1 aside
        {2, 11, 2 + 30},      // 9 along: too far
        {4, 3, 2 + 30},       // 2 aside: too far to the side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cornerX) + "," + std::to_string(c.cornerY));
        LevelData* level = Level(12, 14);
        Put(level, 2, 2, straight);
        Put(level, c.cornerX, c.cornerY, corner);
        builder_->BuildLevel(level);
        EXPECT_EQ(Built("Piece").size(), c.expectedPieces);
    }
}

TEST_F(BuilderExtras, TrainIsBuiltOnItsCellTurnedAndOffset) {
    LevelElement* train = Element("Train", ElementCategory::Train, "TrainTile", {1, 2});
    train->spawnOffset = {0, 0, 0.5f};
    LevelData* level = Level(6, 6);
    level->levelTrain = train;
    level->trainIndex = 2 + 3 * 6;
    level->trainRotation = 1;  // extents become 2 by 1; the offset turns to +X
    builder_->BuildLevel(level);
    engine::GameObject* t = BuiltOne("TrainTile");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->GetComponent<TrainController>(), nullptr);
    EXPECT_TRUE(Near(t->transform()->Position(), {3.5f, 0, 3.5f}));
    EXPECT_TRUE(Near(t->transform()->Forward(), {1, 0, 0}));
}

TEST_F(BuilderExtras, TrainOutsideTheGridOrUnsetIsNotBuilt) {
    engine::LogCapture log;
    LevelElement* train = Element("Train", ElementCategory::Train, "TrainTile");
    for (int index : {-1, 36, 1000}) {
        SCOPED_TRACE(index);
        LevelData* level = Level(6, 6);
        level->levelTrain = train;
        level->trainIndex = index;
        builder_->BuildLevel(level);
        EXPECT_TRUE(Built("TrainTile").empty());
    }
    EXPECT_EQ(log.CountContaining("outside its 6x6 grid"), 2);
}

TEST_F(BuilderExtras, ZonesAreNamedPlacedAndSizedByTheirArea) {
    LevelElement* big = Element("Spawner_2x2", ElementCategory::Spawner, "ZoneTile", {2, 2});
    LevelElement* raised = Element("Spawner_Raised", ElementCategory::Spawner, "ZoneTile", {2, 2}, RailOverlapMode::CanBeOnTop);
    LevelElement* rail = Element("Rail", ElementCategory::Rail);
    LevelData* level = Level(10, 10);
    Put(level, 4, 6, big);
    // A second zone: a rail with a raised spawner overlay, and a 1x1 neighbour touching it along an edge.
    Put(level, 0, 0, rail);
    Overlay(level, 0, 0, raised);
    builder_->BuildLevel(level);

    std::vector<engine::GameObject*> zones = Built("Merged_SpawnerZone_");
    ASSERT_EQ(zones.size(), 2u);
    engine::GameObject* first = builderObject_->transform()->Find("Merged_SpawnerZone_0")->gameObject();
    engine::GameObject* second = builderObject_->transform()->Find("Merged_SpawnerZone_64")->gameObject();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Near(first->transform()->Position(), {1, 0.5f, 1}));
    EXPECT_TRUE(Near(second->transform()->Position(), {5, 0, 7}));
    auto* zone = second->GetComponent<PassengerSpawnerZone>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->zoneSize, engine::Vector2(2, 2));
    ASSERT_NE(zone->CurrentConfig(), nullptr);
    EXPECT_EQ(zone->CurrentConfig()->zoneID, "Zone_ID_64");
    EXPECT_EQ(zone->zoneSize, engine::Vector2(2, 2));
    ASSERT_EQ(zone->passengerModelPrefabs.size(), 1u);  // taken from the spawner's template
    EXPECT_EQ(zone->passengerModelPrefabs[0].Get(), Template("Passenger"));
    // No zone-tile pieces are placed cell by cell.
    EXPECT_TRUE(Built("ZoneTile").empty());
}

TEST_F(BuilderExtras, ZoneRecordsAreAppendedOnceAndReused) {
    LevelElement* tile = Element("Spawner", ElementCategory::Spawner, "ZoneTile");
    LevelData* level = Level(5, 5);
    Put(level, 0, 0, tile);
    Put(level, 1, 0, tile);  // same zone as (0, 0)
    Put(level, 3, 3, tile);
    SpawnerZoneConfig custom;
    custom.zoneID = "Zone_ID_18";
    custom.spawnCount = 3;
    level->zoneConfigs = {custom};

    builder_->BuildLevel(level);
    ASSERT_EQ(level->zoneConfigs.size(), 2u);
    EXPECT_EQ(level->zoneConfigs[1].zoneID, "Zone_ID_0");
    EXPECT_EQ(level->zoneConfigs[1].spawnCount, 8);
    auto* z18 = builderObject_->transform()->Find("Merged_SpawnerZone_18")->gameObject()->GetComponent<PassengerSpawnerZone>();
    EXPECT_EQ(z18->CurrentConfig()->spawnCount, 3);
    EXPECT_EQ(builderObject_->transform()->Find("Merged_SpawnerZone_0")->gameObject()->GetComponent<PassengerSpawnerZone>()->zoneSize,
              engine::Vector2(2, 1));

    builder_->BuildLevel(level);
    EXPECT_EQ(level->zoneConfigs.size(), 2u);
    EXPECT_EQ(Built("Merged_SpawnerZone_").size(), 2u);
}

class BuilderProps : public BuilderExtras {
protected:
    void SetUp() override {
        BuilderExtras::SetUp();
        engine::AssetDatabase::Add(std::make_unique<ProjectSetting>());
        sea_ = Element("Sea", ElementCategory::Environment, "SeaProp");
        rock_ = Element("Rock", ElementCategory::Environment, "RockProp");
    }
    LevelElement* sea_ = nullptr;
    LevelElement* rock_ = nullptr;
};

// The props stand on the board's near edge (z 0) and far edge (z = depth), so that they meet the board
// whatever its size; x follows the width, and a board wider than 28 gets a second copy further along x.
TEST_F(BuilderProps, SeaAndRocksStandOnTheBoardEdgesScaledToTheGrid) {
    struct Case {
        int sx, sy;
        float tile;
        EnvironmentExtraPlacement sea, rocks;
        std::vector<Vector3> seaAt, rocksAt;
    };
    using P = EnvironmentExtraPlacement;
    const Case cases[] = {
        {28, 28, 1, P::Both, P::None, {{17, 0, 0}, {17, 0, 28}}, {}},
        {28, 28, 1, P::None, P::TopOnly, {}, {{12, 0, 28}}},
        {28, 28, 1, P::None, P::BottomOnly, {}, {{12, 0, 0}}},
        {30, 28, 1, P::BottomOnly, P::None, {{17.0f / 28 * 30, 0, 0}, {17.0f / 28 * 30 + 64, 0, 0}}, {}},
        {14, 13, 1, P::TopOnly, P::TopOnly, {{8.5f, 0, 13}}, {{6, 0, 13}}},
        // Edges are in world units: a tile of 2 doubles every distance.
        {14, 10, 2, P::TopOnly, P::BottomOnly, {{17, 0, 20}}, {{12, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sx << "x" << c.sy << " tile " << c.tile);
        LevelData* level = Level(c.sx, c.sy);
        level->seaPlacement = c.sea;
        level->rocksPlacement = c.rocks;
        builder_->worldTileSize = c.tile;
        builder_->BuildLevel(level);
        auto seas = Built("SeaProp");
        auto rocks = Built("RockProp");
        ASSERT_EQ(seas.size(), c.seaAt.size());
        ASSERT_EQ(rocks.size(), c.rocksAt.size());
        for (size_t i = 0; i < seas.size(); ++i) EXPECT_TRUE(Near(seas[i]->transform()->Position(), c.seaAt[i]));
        for (size_t i = 0; i < rocks.size(); ++i) EXPECT_TRUE(Near(rocks[i]->transform()->Position(), c.rocksAt[i]));
    }
    EXPECT_NEAR(17.0f / 28 * 30, 18.21f, 0.01f);
}

TEST_F(BuilderProps, FarSeaAndNearRocksAreTurnedHalfATurn) {
    LevelData* level = Level(28, 28);
    level->seaPlacement = EnvironmentExtraPlacement::Both;
    level->rocksPlacement = EnvironmentExtraPlacement::Both;
    builder_->BuildLevel(level);
    auto seas = Built("SeaProp");
    auto rocks = Built("RockProp");
    ASSERT_EQ(seas.size(), 2u);
    ASSERT_EQ(rocks.size(), 2u);
    EXPECT_TRUE(Near(seas[0]->transform()->Forward(), {0, 0, 1}));   // near side
    EXPECT_TRUE(Near(seas[1]->transform()->Forward(), {0, 0, -1}));  // far side
    EXPECT_TRUE(Near(rocks[0]->transform()->Forward(), {0, 0, -1}));
    EXPECT_TRUE(Near(rocks[1]->transform()->Forward(), {0, 0, 1}));
}

TEST_F(BuilderProps, MissingRockWarnsAndTheSeaStillStands) {
    engine::LogCapture log;
    rock_->SetName("Rocks");  // the name must be exactly "Rock"
    LevelData* level = Level(28, 28);
    level->seaPlacement = EnvironmentExtraPlacement::TopOnly;
    level->rocksPlacement = EnvironmentExtraPlacement::TopOnly;
    builder_->BuildLevel(level);
    EXPECT_EQ(Built("SeaProp").size(), 1u);
    EXPECT_TRUE(Built("RockProp").empty());
    EXPECT_TRUE(log.Contains("[LevelBuilder] Could not find a LevelElement named 'Rock'"));
}

}  // namespace
}  // namespace Velmor::Quenderholt
