// The stand-alone zone generator: one zone per connected spawner area at the scene root, its rectangle
// measured from the cells' centres, its record found or appended, and the zone set up with both.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LevelManager.h"
#include "PassengerSpawnerZone.h"
#include "PassengerSpawnerZoneMerged.h"
#include "ProjectSetting.h"
#include "SaveController.h"
#include "game/level/LevelTestWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Preferences.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Vector2;
using engine::Vector3;
using leveltest::Near;

// The generator as data binds it: a template that carries the component.
constexpr const char* kGeneratorTemplate = R"({ "type": "Template", "name": "ZoneGenerator", "root": {
    "name": "ZoneGenerator", "components": [ { "type": "PassengerSpawnerZoneMerged" } ] } })";
constexpr const char* kCatalogue = R"({ "type": "LevelElement", "name": "Passengers_Catalogue", "category": 7,
    "passengersPrefabs": ["Passenger"] })";

class MergedZones : public leveltest::LevelWorld {
protected:
    // The in-memory preferences go in before the save controller is reset, and the assets load
    // before the generator template is instantiated. An ASSERT that fails here ends SetUp and
    // gtest skips the test body, so the tests use generator_ without checking it for null.
    void SetUp() override {
        LevelWorld::SetUp();
        log_ = std::make_unique<engine::LogCapture>();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        GameTestHooks::ResetSaveController();
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kGeneratorTemplate, "templates/generator.json"), 0);
        engine::AssetDatabase::Add(std::make_unique<ProjectSetting>());
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kCatalogue, "elements/catalogue.json"), 0);
        // Under another object, so that a zone left under its generator would show.
        engine::GameObject* holder = engine::GameObject::Create("Tools");
        engine::GameObject* go = engine::Instantiate(Template("ZoneGenerator"), holder->transform());
        generator_ = go->GetComponent<PassengerSpawnerZoneMerged>();
        ASSERT_NE(generator_, nullptr) << "the component type is registered for data to bind";
    }
    void TearDown() override {
        // The save controller is reset while the in-memory preferences are still installed, and
        // the log capture is let go last, after the world has been torn down.
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(nullptr);
        LevelWorld::TearDown();
        log_.reset();
    }

    // The generated zones, in the scene's root order.
    std::vector<engine::GameObject*> Zones() const {
        std::vector<engine::GameObject*> out;
        // Only root objects are looked at, so a zone parented under the generator or its holder
        // would be missing from the result and fail the count checks. The order matters as well:
        // the tests pair zones with their expectations by index.
        for (engine::GameObject* root : builderObject_->GetScene()->RootObjects()) {
            if (root->Name().starts_with("Merged_SpawnerZone_")) out.push_back(root);
        }
        return out;
    }

    PassengerSpawnerZoneMerged* generator_ = nullptr;
    std::unique_ptr<engine::LogCapture> log_;
};

// The id is taken exactly as given, with no trimming, which the trailing-space row of the table
// below depends on.
SpawnerZoneConfig Config(std::string id, int spawnCount) {
    SpawnerZoneConfig c;
    c.zoneID = std::move(id);
    c.spawnCount = spawnCount;
    return c;
}

// Each row builds a level, runs the generator once and compares every zone with its expectation.
// The number in a zone's name is the cell index, z times the grid width plus x: cell (1, 1) of a 5
// x 5 level is 6 and cell (3, 2) is 13.
TEST_F(MergedZones, OneZonePerAreaMeasuredFromTheCellCentres) {
    struct Zone {
        const char* name;
        Vector3 position;
        Vector2 size;
        int spawnCount;  // of the record it was set up with
    };
    struct Case {
        const char* what;
        // A level is built only when its row runs. The lambdas capture the elements below by
        // reference, so they have to be called within this test.
        std::function<LevelData*()> level;
        float tileSize;  // 0: no level manager
        std::vector<Zone> zones;
        size_t records;  // zone records of the level afterwards
    };
    LevelElement* tile = Element("Spawner", ElementCategory::Spawner, "ZoneTile");
    LevelElement* wide = Element("Spawner_2x1", ElementCategory::Spawner, "ZoneTile", {2, 1});
    LevelElement* long3 = Element("Spawner_3x1", ElementCategory::Spawner, "ZoneTile", {3, 1});
    // Differs from the plain tile only in its overlap mode, and its zone is expected at a height
    // of 0.5. The 3x1 piece laid over two rails further down lacks that mode and its zone stays at
    // 0.
    LevelElement* raised = Element("Spawner_Raised", ElementCategory::Spawner, "ZoneTile", {1, 1}, RailOverlapMode::CanBeOnTop);
    LevelElement* rail = Element("Rail", ElementCategory::Rail);

    const Case cases[] = {
        // The 2x1 footprint spans x 0..2 around its cell's centre; the cell it covers adds its own tile,
        // to 2.5.
        {"one area", [&] { LevelData* l = Level(5, 5); Put(l, 1, 1, wide); return l; }, 0.0f,
         {{"Merged_SpawnerZone_6", {1.25f, 0, 1}, {2.5f, 1}, 8}}, 1},
        {"two areas, one raised on an overlay",
         [&] {
             LevelData* l = Level(5, 5);
             Put(l, 0, 0, tile);
             Put(l, 3, 2, rail);
             Overlay(l, 3, 2, raised);
             return l;
         },
         0.0f, {{"Merged_SpawnerZone_0", {0, 0, 0}, {1, 1}, 8}, {"Merged_SpawnerZone_13", {3, 0.5f, 2}, {1, 1}, 8}}, 2},
        {"a quarter-turned footprint",
         [&] { LevelData* l = Level(5, 5); Put(l, 1, 1, long3, 1); return l; }, 0.0f,
         {{"Merged_SpawnerZone_6", {1, 0, 1.5f}, {1, 4}, 8}}, 1},
        {"a three-quarter-turned overlay, in tiles of 2",
         [&] {
             LevelData* l = Level(5, 5);
             // The footprint is 6 units long and spans z -3..3 around its own cell. The cells it
             // covers reach up to z index 2, whose tile spans 3..5, so the union is -3..5: centre
             // 1, length 8. Column 2 puts the zone at x = 4.
             Put(l, 2, 0, rail);
             Overlay(l, 2, 0, rail);
             Overlay(l, 2, 0, long3, 3);
             return l;
         },
         2.0f, {{"Merged_SpawnerZone_2", {4, 0, 1}, {2, 8}, 8}}, 1},
        {"a half-turned footprint keeps its extents",
         [&] { LevelData* l = Level(5, 5); Put(l, 0, 4, wide, 2); return l; }, 0.0f,
         {{"Merged_SpawnerZone_20", {0.25f, 0, 4}, {2.5f, 1}, 8}}, 1},
        {"a missing record is appended, a present one used",
         [&] {
             LevelData* l = Level(5, 5);
             Put(l, 0, 0, tile);
             Put(l, 4, 4, tile);
             // Ids have to match exactly. The trailing space keeps the second record from serving
             // cell 0, so that zone gets a new record with the default count of 8 instead of 5,
             // and the level ends with three. Cell 24 finds its record although it is listed
             // first, and takes its count of 3.
             l->zoneConfigs = {Config("Zone_ID_24", 3), Config("Zone_ID_0 ", 5)};
             return l;
         },
         0.0f, {{"Merged_SpawnerZone_0", {0, 0, 0}, {1, 1}, 8}, {"Merged_SpawnerZone_24", {4, 0, 4}, {1, 1}, 3}}, 3},
        {"no spawner", [&] { LevelData* l = Level(3, 3); Put(l, 1, 1, rail); return l; }, 0.0f, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelManager* manager = nullptr;
        // Rows with a tile size of 0 run without a manager, and their expected positions and sizes
        // are in tiles of one unit.
        if (c.tileSize > 0.0f) {
            manager = engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
            manager->tileSize = c.tileSize;
        }
        LevelData* level = c.level();
        generator_->SpawnMergedZones(level);

        const std::vector<engine::GameObject*> zones = Zones();
        // Fatal on purpose: the loop below indexes c.zones by the position of the generated zone,
        // so the two lists must be equally long.
        ASSERT_EQ(zones.size(), c.zones.size());
        for (size_t i = 0; i < zones.size(); ++i) {
            const Zone& want = c.zones[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(zones[i]->Name(), want.name);
            EXPECT_EQ(zones[i]->transform()->Parent(), nullptr) << "stays at the scene root";
            EXPECT_TRUE(Near(zones[i]->transform()->Position(), want.position));
            auto* zone = zones[i]->GetComponent<PassengerSpawnerZone>();
            ASSERT_NE(zone, nullptr);
            ASSERT_NE(zone->CurrentConfig(), nullptr) << "set up";
            EXPECT_EQ(zone->zoneSize, want.size);
            // The first 19 characters are the prefix Merged_SpawnerZone_, and what remains is the
            // cell index that the record id ends in.
            EXPECT_EQ(zone->CurrentConfig()->zoneID, "Zone_ID_" + std::string(want.name).substr(19));
            EXPECT_EQ(zone->CurrentConfig()->spawnCount, want.spawnCount);
            EXPECT_EQ(zone->ActivePassengers().size(), static_cast<size_t>(want.spawnCount)) << "its passengers spawned";
        }
        // Counts the records given with the level plus those appended, so a record that was found
        // must not be added a second time.
        EXPECT_EQ(level->zoneConfigs.size(), c.records);

        // Zones and manager go at once, not at the end of the test. A leftover zone would be
        // counted in the next row, and a leftover manager would bring its tile size along.
        for (engine::GameObject* zone : zones) engine::DestroyImmediate(zone);
        if (manager) engine::DestroyImmediate(manager->gameObject());
    }
}

// Cell (1, 2) of a grid 4 wide has index 2 x 4 + 1 = 9, hence the record id.
TEST_F(MergedZones, AppendedRecordsStayInTheLevelAndAreFoundAgain) {
    LevelElement* tile = Element("Spawner", ElementCategory::Spawner, "ZoneTile");
    LevelData* level = Level(4, 4);
    Put(level, 1, 2, tile);
    generator_->SpawnMergedZones(level);
    ASSERT_EQ(level->zoneConfigs.size(), 1u);
    EXPECT_EQ(level->zoneConfigs[0].zoneID, "Zone_ID_9");
    EXPECT_EQ(level->zoneConfigs[0].spawnCount, SpawnerZoneConfig{}.spawnCount) << "with the defaults";

    // Changing the count tells the two outcomes apart: a second zone with 2 passengers has reused
    // the stored record, while a fresh record would bring back the default.
    level->zoneConfigs[0].spawnCount = 2;
    generator_->SpawnMergedZones(level);
    EXPECT_EQ(level->zoneConfigs.size(), 1u);
    // The first zone is still there because nothing removes it between the two calls. The newer
    // one comes second among the roots.
    ASSERT_EQ(Zones().size(), 2u);
    EXPECT_EQ(Zones()[1]->GetComponent<PassengerSpawnerZone>()->CurrentConfig()->spawnCount, 2);
}

TEST_F(MergedZones, NoLevelDataIsAnErrorAndBuildsNothing) {
    // Drops whatever the set-up logged, so that the error is the only line left to count.
    log_->Clear();
    generator_->SpawnMergedZones(nullptr);
    EXPECT_TRUE(Zones().empty());
    ASSERT_EQ(log_->Lines().size(), 1u);
    EXPECT_EQ(log_->Lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log_->Lines()[0].text, "No level data provided to Spawner Generator.");
}

}  // namespace
}  // namespace Velmor::Quenderholt
