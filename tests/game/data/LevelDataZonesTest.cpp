// GetMergedSpawnerZones: passenger-zone cells merged into 4-connected zones, and the element test behind it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LevelData.h"
#include "PassengerSpawnerZone.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {
namespace {

using Zones = std::vector<std::vector<int>>;

// The component sits on the root object here, while the next template puts it on a child. The pair
// shows that only a component on the root makes a template count as a zone.
constexpr const char* kZoneTemplate = R"({ "type": "Template", "name": "ZoneTile",
    "root": { "name": "ZoneTile", "components": [ { "type": "PassengerSpawnerZone" } ] } })";
constexpr const char* kPlainTemplate = R"({ "type": "Template", "name": "PlainTile",
    "root": { "name": "PlainTile", "children": [
        { "name": "Child", "components": [ { "type": "PassengerSpawnerZone" } ] } ] } })";

// Elements by map letter:
//   S  1x1 zone tile        B  2x2 zone tile       H  2x1 zone tile (two wide, one deep)
//   N  Spawner whose template has no zone (only a child has one)
//   P  Spawner without a template
//   R  rail                 Z  rail whose template carries a zone
class MergedZones : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs with a missing
    // template. The asset database is static, so it is cleared before loading as well as in
    // TearDown; otherwise templates from another test could still be present.
    void SetUp() override {
        engine::AssetDatabase::Clear();
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kZoneTemplate, "templates/ZoneTile.json"), 0);
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kPlainTemplate, "templates/PlainTile.json"), 0);
        engine::GameObject* zone = engine::AssetDatabase::FindTemplate("ZoneTile");
        engine::GameObject* plain = engine::AssetDatabase::FindTemplate("PlainTile");
        ASSERT_NE(zone, nullptr);
        ASSERT_NE(plain, nullptr);

        Define('S', ElementCategory::Spawner, {1, 1}, zone);
        Define('B', ElementCategory::Spawner, {2, 2}, zone);
        Define('H', ElementCategory::Spawner, {2, 1}, zone);
        Define('N', ElementCategory::Spawner, {1, 1}, plain);
        Define('P', ElementCategory::Spawner, {1, 1}, nullptr);
        Define('R', ElementCategory::Rail, {1, 1}, plain);
        Define('Z', ElementCategory::Rail, {1, 1}, zone);
    }
    void TearDown() override { engine::AssetDatabase::Clear(); }

    // Fills the element in place inside the map and never copies it. The template pointer is only
    // borrowed from the asset database, so it must not be used after the Clear in TearDown.
    void Define(char letter, ElementCategory category, engine::Vector2Int size, engine::GameObject* prefab) {
        LevelElement& e = elements_[letter];
        e.SetName(std::string(1, letter));
        e.category = category;
        e.size = size;
        e.gamePrefab = prefab;
    }
    // The dot stands for an empty cell. For a letter that was never defined, at() throws, where
    // operator[] would quietly add a blank element and hide a typo in a map.
    LevelElement* E(char letter) { return letter == '.' ? nullptr : &elements_.at(letter); }

    // Rows in increasing y; row 0 is the near edge.
    LevelData Level(const std::vector<std::string>& rows) {
        // Cells are stored row by row, so index = y * width + x: in a grid three wide, the middle
        // cell of the second row is 1 * 3 + 1 = 4. The width comes from the first row, so there
        // must be at least one row, and all rows must be equally long.
        LevelData level;
        level.gridSizeX = static_cast<int>(rows.front().size());
        level.gridSizeY = static_cast<int>(rows.size());
        for (const std::string& row : rows) {
            for (char c : row) level.gridCells.push_back(E(c));
        }
        // The tests write to gridRotations[0] and tileOverlays[0] straight after calling Level, so
        // they rely on this call having sized those arrays to the grid.
        level.ValidateGrid();
        return level;
    }

    // Levels keep raw pointers to these elements. A std::map does not move its entries when others
    // are inserted, so the pointers stay valid for as long as the fixture lives.
    std::map<char, LevelElement> elements_;
};

// The name becomes part of the gtest test name, so it must be unique in the suite and hold only
// letters and digits.
struct MapCase {
    const char* name;
    std::vector<std::string> rows;
    Zones zones;
};

class MergedZonesMaps : public MergedZones, public ::testing::WithParamInterface<MapCase> {};

// The nested vectors are compared exactly, so the order of the zones and of the cells inside each
// zone is checked too, not just which cells belong together.
TEST_P(MergedZonesMaps, MergesConnectedFootprints) {
    EXPECT_EQ(Level(GetParam().rows).GetMergedSpawnerZones(), GetParam().zones);
}

// The expected cell order is that of a breadth-first fill. For "B.B." on a grid four wide, cell 0
// adds 1 and 4, cell 1 adds 2 and 5, cell 4 adds nothing new, cell 2 adds 3 and 6, and cell 3 adds
// 7, giving 0, 1, 4, 2, 5, 3, 6, 7. A depth-first fill would list the same cells in another order
// and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergedZonesMaps,
    ::testing::Values(
        MapCase{"NoSpawners", {"RR.", ".R."}, {}},
        MapCase{"EdgeNeighboursJoin", {"SS.", "..."}, {{0, 1}}},
        MapCase{"CornerNeighboursStayApart", {"S..", ".S."}, {{0}, {4}}},
        // Fill order: from each cell, x-1, x+1, y-1, y+1.
        MapCase{"LeftNeighbourBeforeRight", {".S.", "SSS"}, {{1, 4, 3, 5}}},
        MapCase{"ZoneReachesRoundAGap", {"S.S", "SSS"}, {{0, 3, 4, 5, 2}}},
        MapCase{"FootprintsTouchingAlongAnEdge", {"B.B.", "...."}, {{0, 1, 4, 2, 5, 3, 6, 7}}},
        MapCase{"FootprintsTouchingAtACorner", {"B...", "....", "..B.", "...."}, {{0, 1, 4, 5}, {10, 11, 14, 15}}},
        // Clipped at the grid's edges, never wrapped into the next row.
        MapCase{"FootprintInLastColumn", {"..B", "...", "..."}, {{2, 5}}},
        MapCase{"FootprintInLastRow", {"...", ".B."}, {{4, 5}}},
        MapCase{"FootprintInLastCell", {"...", "..B"}, {{5}}},
        MapCase{"SpawnerWithoutZoneComponent", {"NN", "PP"}, {}},
        MapCase{"RailWithZoneTemplate", {"ZZ"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RotationCase {
    int rotation;
    std::vector<int> cells;
};

class MergedZonesRotation : public MergedZones, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(MergedZonesRotation, QuarterTurnsSwapTheExtents) {
    LevelData level = Level({"H..", "...", "..."});
    // Set after Level has returned, because Level takes letters only and has no way to pass a
    // rotation.
    level.gridRotations[0] = GetParam().rotation;
    EXPECT_EQ(level.GetMergedSpawnerZones(), Zones{GetParam().cells});
}

// The element's own cell stays the corner of the footprint. Unturned, H covers cell 0 and its x
// neighbour 1; after an odd number of turns it covers 0 and its y neighbour 3. A half turn gives
// the same cells as none.
INSTANTIATE_TEST_SUITE_P(Cases, MergedZonesRotation,
                         ::testing::Values(RotationCase{0, {0, 1}}, RotationCase{1, {0, 3}},
                                           RotationCase{2, {0, 1}}, RotationCase{3, {0, 3}}));

TEST_F(MergedZones, OverlayZoneStandsInForANonSpawnerBase) {
    // None of these bases is a Spawner, not even Z, whose template has a zone, so the overlays of
    // the cell decide.
    for (const char* base : {".", "R", "Z"}) {
        SCOPED_TRACE(std::string("base ") + base);
        LevelData level = Level({std::string(base) + "..", "...", "..."});
        // The lowest overlay that passes the test counts, with its own rotation.
        level.tileOverlays[0].elements = {E('R'), E('N'), E('H'), E('S')};
        level.tileOverlays[0].rotations = {0, 0, 1};
        // R and N fail the test, so H at index 2 is chosen with rotation 1 and covers 0 and 3. Had
        // S at index 3 been taken instead, the zone would be cell 0 alone.
        EXPECT_EQ(level.GetMergedSpawnerZones(), (Zones{{0, 3}}));

        // A missing overlay rotation counts as 0.
        level.tileOverlays[0].rotations = {0, 0};
        EXPECT_EQ(level.GetMergedSpawnerZones(), (Zones{{0, 1}}));
    }
}

TEST_F(MergedZones, SpawnerBaseWithoutZoneHidesItsOverlays) {
    for (char base : {'N', 'P'}) {
        SCOPED_TRACE(std::string("base ") + base);
        LevelData level = Level({std::string(1, base) + "S"});
        level.tileOverlays[0].elements = {E('S')};
        // Cells 0 and 1 are neighbours, so if the overlay on cell 0 counted, the result would be
        // one zone of 0 and 1.
        EXPECT_EQ(level.GetMergedSpawnerZones(), (Zones{{1}}));
    }
}

TEST_F(MergedZones, UnrepairedArraysAreReadWithDefaults) {
    LevelData level;
    level.gridSizeX = 3;
    level.gridSizeY = 3;
    // Built without Level, so ValidateGrid never runs and only four of the nine cells exist. H
    // covers 0 and 1, and S at index 3 lies directly beyond cell 0 in y, which joins them.
    level.gridCells = {E('H'), nullptr, nullptr, E('S')};  // short, no rotations, no overlays
    EXPECT_EQ(level.GetMergedSpawnerZones(), (Zones{{0, 1, 3}}));
}

TEST_F(MergedZones, DegenerateGridsGiveNoZones) {
    LevelData empty;
    EXPECT_TRUE(empty.GetMergedSpawnerZones().empty());

    LevelData noWidth;
    noWidth.gridSizeX = 0;
    // The cells are filled in on purpose, so that the zero extent alone has to lead to the empty
    // result.
    noWidth.gridCells = {E('S'), E('S')};
    EXPECT_TRUE(noWidth.GetMergedSpawnerZones().empty());

    LevelData noDepth;
    noDepth.gridSizeY = 0;
    noDepth.gridCells = {E('S'), E('S')};
    EXPECT_TRUE(noDepth.GetMergedSpawnerZones().empty());
}

// Each rejected element breaks one condition: no element, no zone on the template's root, no
// template, or a category other than Spawner.
TEST_F(MergedZones, ElementTest) {
    EXPECT_TRUE(LevelElement::IsPassengerZoneElement(E('S')));
    EXPECT_FALSE(LevelElement::IsPassengerZoneElement(nullptr));
    EXPECT_FALSE(LevelElement::IsPassengerZoneElement(E('N')));  // zone only on a child of the template
    EXPECT_FALSE(LevelElement::IsPassengerZoneElement(E('P')));
    EXPECT_FALSE(LevelElement::IsPassengerZoneElement(E('Z')));
}

}  // namespace
}  // namespace Velmor::Quenderholt
