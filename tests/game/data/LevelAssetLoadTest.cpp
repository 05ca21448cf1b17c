// Level, element, database and palette assets loaded from JSON: field names, references by name, errors.
#include <gtest/gtest.h>

#include <string>

#include "LevelDatabase.h"
#include "PassengerSpawnerZone.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {
namespace {

using engine::AssetDatabase;
using engine::Vector3;

// Pairs of path and JSON. The zone tile carries a spawner zone component and the rail tile none;
// the elements below refer to both by name.
constexpr const char* kTemplates[][2] = {
    {"templates/RailTile.json", R"({ "type": "Template", "name": "RailTile", "root": { "name": "RailTile" } })"},
    {"templates/ZoneTile.json", R"({ "type": "Template", "name": "ZoneTile",
        "root": { "name": "ZoneTile", "components": [ { "type": "PassengerSpawnerZone" } ] } })"},
};

constexpr const char* kMaterialPath = "materials/RailMat.json";
constexpr const char* kMaterial = R"({ "type": "Material", "name": "RailMat" })";

// One element per category used here. Enums are written as numbers and references as asset names.
// The train reuses the rail tile as its model, since only the reference matters, not how it looks.
constexpr const char* kElements[][2] = {
    {"elements/Rail_Straight.json", R"({ "type": "LevelElement", "name": "Rail_Straight", "category": 2,
        "gamePrefab": "RailTile", "material": "RailMat", "editorTexture": null })"},
    {"elements/Spawner_Zone.json", R"({ "type": "LevelElement", "name": "Spawner_Zone", "category": 3,
        "railOverlapMode": 1, "size": [2, 1], "spawnOffset": [0, 0.1, 0], "gamePrefab": "ZoneTile" })"},
    {"elements/Loco.json", R"({ "type": "LevelElement", "name": "Loco", "category": 1, "gamePrefab": "RailTile",
        "trainSkins": [ { "id": "classic", "modelPrefab": "RailTile", "offsetPosition": [0, 0.5, 0] } ],
        "wagonSkins": [ { "id": "gold", "wagonPrefab": "RailTile", "isGoldRailWagon": true } ] })"},
};

constexpr const char* kLevelPath = "levels/Level_Small.json";
// A 3 by 2 level, so six cells counted row by row. It is valid to load but leaves work for
// ValidateGrid: cell 1 has a zero scale, there is one overlay instead of six, and the sea is
// switched on by the old flag. The zone in cell 2 is 2 by 1 and turned once, so it covers 1 by 2:
// cells 2 and 2 + 3 = 5.
constexpr const char* kLevel = R"({ "type": "LevelData", "name": "Level_Small",
    "gridSizeX": 3, "gridSizeY": 2, "maximumPassengers": 6, "isGoldRailLevel": true,
    "gridCells": ["Rail_Straight", null, "Spawner_Zone", null, null, null],
    "gridRotations": [1, 0, 1, 0, 0, 0],
    "gridScales": [[1, 1, 1], [0, 0, 0], [1, 2, 1], [1, 1, 1], [1, 1, 1], [1, 1, 1]],
    "tileOverlays": [ { "elements": [null, "Rail_Straight"], "rotations": [0, 3], "scales": [[0, 0, 0]] } ],
    "levelTrain": "Loco", "trainIndex": 3, "trainRotation": 1, "forceTrainSkins": true,
    "enableSea": true, "rocksPlacement": 3,
    "zoneConfigs": [ { "zoneID": "Zone_ID_2", "spawnCount": 4, "arcHeight": 2.0 } ],
    "coinConfigs": [ { "gridIndex": 4, "isOverlay": true, "positionOffset": [0, 1, 0], "fillAmount": 2 } ] })";

// Needs the asset database but no running engine. The database is global, so it is emptied before
// and after each test. The elements stay loaded for the tests, which add their own levels and
// databases on top.
class LevelAssetLoad : public ::testing::Test {
protected:
    void SetUp() override {
        AssetDatabase::Clear();
        // The order of loading matters: templates and the material come before the elements that
        // name them. LoadJson takes the text first and the path second, the reverse of the pairs,
        // and returns the number of problems found.
        for (const auto& [path, json] : kTemplates) ASSERT_EQ(AssetDatabase::LoadJson(json, path), 0) << path;
        ASSERT_EQ(AssetDatabase::LoadJson(kMaterial, kMaterialPath), 0);
        for (const auto& [path, json] : kElements) ASSERT_EQ(AssetDatabase::LoadJson(json, path), 0) << path;
    }
    void TearDown() override { AssetDatabase::Clear(); }

    static LevelElement* Element(std::string_view name) { return AssetDatabase::Load<LevelElement>(name); }
};

TEST_F(LevelAssetLoad, SmallLevelLoadsWithReferencesByName) {
    // The test has two halves: up to ValidateGrid it checks the fields as they were read, and
    // after it the repaired ones. Checks on raw values must stay in the first half.
    ASSERT_EQ(AssetDatabase::LoadJson(kLevel, kLevelPath), 0);
    LevelData* level = AssetDatabase::Load<LevelData>("Level_Small");
    ASSERT_NE(level, nullptr);
    LevelElement* rail = Element("Rail_Straight");
    LevelElement* zone = Element("Spawner_Zone");
    LevelElement* loco = Element("Loco");
    ASSERT_TRUE(rail && zone && loco);

    EXPECT_EQ(level->gridSizeX, 3);
    EXPECT_EQ(level->maximumPassengers, 6);
    EXPECT_EQ(level->passengersPerWagon, 3);  // absent: the default
    EXPECT_TRUE(level->isGoldRailLevel);
    // Names become pointers to the very elements the database returns, and a null in the JSON
    // stays an empty cell.
    EXPECT_EQ(level->gridCells, (std::vector<LevelElement*>{rail, nullptr, zone, nullptr, nullptr, nullptr}));
    ASSERT_EQ(level->tileOverlays.size(), 1u);
    EXPECT_EQ(level->tileOverlays[0].elements, (std::vector<LevelElement*>{nullptr, rail}));
    EXPECT_EQ(level->tileOverlays[0].rotations, (std::vector<int>{0, 3}));
    EXPECT_EQ(level->levelTrain, loco);
    EXPECT_EQ(level->trainIndex, 3);
    // The number 3 in the JSON reads as Both. The overlap mode further down works the same way, 1
    // being CanBeOnTop.
    EXPECT_EQ(level->rocksPlacement, EnvironmentExtraPlacement::Both);
    ASSERT_EQ(level->zoneConfigs.size(), 1u);
    EXPECT_EQ(level->zoneConfigs[0].zoneID, "Zone_ID_2");
    EXPECT_EQ(level->zoneConfigs[0].spawnCount, 4);
    EXPECT_FLOAT_EQ(level->zoneConfigs[0].arcHeight, 2.0f);
    // Missing from the JSON, so the record's default has to survive although its other fields were
    // set.
    EXPECT_FLOAT_EQ(level->zoneConfigs[0].collectionSpeed, 2.5f);
    ASSERT_EQ(level->coinConfigs.size(), 1u);
    EXPECT_EQ(level->coinConfigs[0].gridIndex, 4);
    EXPECT_TRUE(level->coinConfigs[0].isOverlay);
    EXPECT_EQ(level->coinConfigs[0].positionOffset, Vector3(0, 1, 0));
    EXPECT_EQ(level->coinConfigs[0].fillAmount, 2);

    EXPECT_EQ(rail->material, AssetDatabase::Load<engine::Material>("RailMat"));
    // This element names no material, which leaves the pointer null and counts as no error.
    EXPECT_EQ(zone->material, nullptr);
    EXPECT_EQ(zone->railOverlapMode, RailOverlapMode::CanBeOnTop);
    EXPECT_EQ(zone->size, engine::Vector2Int(2, 1));
    EXPECT_TRUE(LevelElement::IsPassengerZoneElement(zone));
    EXPECT_FALSE(LevelElement::IsPassengerZoneElement(rail));
    ASSERT_EQ(loco->trainSkins.size(), 1u);
    EXPECT_EQ(loco->trainSkins[0].id, "classic");
    EXPECT_EQ(loco->trainSkins[0].modelPrefab.Get(), AssetDatabase::FindTemplate("RailTile"));
    EXPECT_EQ(loco->trainSkins[0].offsetPosition, Vector3(0, 0.5f, 0));
    ASSERT_EQ(loco->wagonSkins.size(), 1u);
    EXPECT_TRUE(loco->wagonSkins[0].isGoldRailWagon);

    // From here on the level is repaired: the old sea flag turns into a placement at the bottom,
    // the zero base scale of cell 1 becomes one, and the overlays grow to one per cell. The zero
    // scale inside the first overlay is left as it was.
    level->ValidateGrid();
    EXPECT_EQ(level->seaPlacement, EnvironmentExtraPlacement::BottomOnly);
    EXPECT_EQ(level->gridScales[1], Vector3(1, 1, 1));
    EXPECT_EQ(level->tileOverlays.size(), 6u);
    EXPECT_EQ(level->tileOverlays[0].scales[0], Vector3(0, 0, 0));
    // The zone tile is turned a quarter: two deep at the last column.
    EXPECT_EQ(level->GetMergedSpawnerZones(), (std::vector<std::vector<int>>{{2, 5}}));
}

TEST_F(LevelAssetLoad, DatabaseAndPalettesReferenceTheirAssets) {
    // The level comes first, then the presets, then the database that refers to both by name.
    ASSERT_EQ(AssetDatabase::LoadJson(kLevel, kLevelPath), 0);
    ASSERT_EQ(AssetDatabase::LoadJson(R"({ "type": "ColorPresetDatabase", "name": "ColorPresetDatabase",
        "presets": [ { "presetName": "Spring", "colors": [[1, 0, 0, 1], [0, 1, 0, 1]] },
                     { "presetName": "Gold", "colors": [[1, 0.8, 0, 1]], "isGoldRailPreset": true } ] })",
                                      "ColorPresetDatabase.json"),
              0);
    ASSERT_EQ(AssetDatabase::LoadJson(R"({ "type": "LevelDatabase", "name": "LevelDatabase",
        "allLevels": ["Level_Small"], "availableTrains": ["Loco"], "availableColors": [],
        "currentLevelIndex": 0, "colorPresetDatabase": "ColorPresetDatabase" })",
                                      "LevelDatabase.json"),
              0);

    auto* database = AssetDatabase::Load<LevelDatabase>("LevelDatabase");
    ASSERT_NE(database, nullptr);
    // Compares pointers: the database must refer to the same level object that a lookup by name
    // returns, not to a copy.
    EXPECT_EQ(database->allLevels, (std::vector<LevelData*>{AssetDatabase::Load<LevelData>("Level_Small")}));
    EXPECT_EQ(database->availableTrains, (std::vector<LevelElement*>{Element("Loco")}));
    ASSERT_NE(database->colorPresetDatabase, nullptr);
    const auto& presets = database->colorPresetDatabase->presets;
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].colors.size(), 2u);
    // The first preset leaves the flag out, so this checks its default, and the second preset
    // checks that a set flag is read.
    EXPECT_FALSE(presets[0].isGoldRailPreset);
    EXPECT_EQ(presets[1].colors, (std::vector<engine::Color>{{1, 0.8f, 0, 1}}));
    EXPECT_TRUE(presets[1].isGoldRailPreset);
}

// One faulty piece of JSON, and the text that has to appear in the error about it.
struct BadFieldCase {
    const char* name;
    const char* fields;  // spliced into a small valid level
    const char* field;   // what the error must name
};

// Builds on the loading fixture so that Rail_Straight exists. In the unknown element case, the
// first cell then resolves and the error is about the second alone.
class LevelAssetBadField : public LevelAssetLoad, public ::testing::WithParamInterface<BadFieldCase> {};

TEST_P(LevelAssetBadField, ErrorNamesFileAndFieldAndTheRestLoads) {
    const BadFieldCase& c = GetParam();
    // The faulty field goes between two good ones. The passenger count after it shows that loading
    // carries on past the error instead of stopping there.
    const std::string json = std::string(R"({ "type": "LevelData", "name": "Level_Bad", "gridSizeY": 2, )") +
                             c.fields + R"(, "maximumPassengers": 7 })";
    engine::LogCapture log;

    // At least one problem rather than exactly one, because how many reports a single bad field
    // gives is not fixed here.
    EXPECT_GE(AssetDatabase::LoadJson(json, "levels/Level_Bad.json"), 1);

    bool named = false;
    // File and field have to stand in the same error line. A file name in one line and the field
    // in another would not help someone looking for the mistake.
    for (const auto& line : log.Lines()) {
        named |= line.level == engine::LogLevel::Error && line.text.find("levels/Level_Bad.json") != std::string::npos &&
                 line.text.find(c.field) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no error naming the file and " << c.field;
    LevelData* level = AssetDatabase::Load<LevelData>("Level_Bad");
    // The level has to exist in spite of the error: a bad field costs that field, not the whole
    // asset.
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->gridSizeY, 2);
    EXPECT_EQ(level->maximumPassengers, 7);
}

// Covers text where a number belongs, a field the level doesn't have, a reference to an element
// that isn't loaded, and a wrong type inside a nested record. The reference case expects the index
// too, so an error naming just gridCells would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelAssetBadField,
    ::testing::Values(BadFieldCase{"WrongType", R"("gridSizeX": "wide")", "gridSizeX"},
                      BadFieldCase{"UnknownField", R"("gridSizeZ": 4)", "gridSizeZ"},
                      BadFieldCase{"UnknownElement", R"("gridCells": ["Rail_Straight", "Rail_Bent"])", "gridCells[1]"},
                      BadFieldCase{"WrongTypeInRecord", R"("coinConfigs": [ { "fillAmount": true } ])", "fillAmount"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Velmor::Quenderholt
