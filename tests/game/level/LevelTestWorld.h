/*
 * Tests derived from the fixture get their templates from inline JSON during SetUp, then create
 * elements and levels that are handed to the asset database and used through plain pointers. A
 * test fills a level cell by cell, passes it to the builder itself, and finds the resulting pieces
 * among the builder's children by name prefix. The level's per-cell arrays share one row-by-row
 * index, so a level must be created at its final size before cells are filled.
 */
#pragma once
// A small world for level-build tests: a headless engine, a few templates, elements defined in code and
// levels drawn cell by cell.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LevelBuilder.h"
#include "LevelData.h"
#include "LevelElement.h"
#include "LevelManager.h"
#include "support/EngineFixture.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt::leveltest {

// Each row is a path and its JSON. Lookups use the "name" inside the JSON, not the path. CoinTile
// carries the same collider and renderer on an active and an inactive child.
inline constexpr const char* kWorldTemplates[][2] = {
    {"templates/Piece.json", R"({ "type": "Template", "name": "Piece", "root": { "name": "Piece" } })"},
    {"templates/Passenger.json", R"({ "type": "Template", "name": "Passenger", "root": { "name": "Passenger" } })"},
    // A straight tile with a rail point at each end, as the shipped straights have.
    {"templates/RailTile.json", R"({ "type": "Template", "name": "RailTile", "root": { "name": "RailTile", "children": [
        { "name": "P0", "position": [0, 0, -0.5], "components": [ { "type": "Rails" }, { "type": "SphereCollider", "isTrigger": true, "radius": 0.1 } ] },
        { "name": "P1", "position": [0, 0, 0.5], "components": [ { "type": "Rails" }, { "type": "SphereCollider", "isTrigger": true, "radius": 0.1 } ] } ] } })"},
    {"templates/ZoneTile.json", R"({ "type": "Template", "name": "ZoneTile", "root": { "name": "ZoneTile",
        "components": [ { "type": "PassengerSpawnerZone", "passengerModelPrefabs": ["Passenger"] } ] } })"},
    {"templates/CoinTile.json", R"({ "type": "Template", "name": "CoinTile", "root": { "name": "CoinTile", "children": [
        { "name": "Body", "components": [ { "type": "BoxCollider" }, { "type": "MeshRenderer" } ] },
        { "name": "Hidden", "active": false, "components": [ { "type": "BoxCollider" }, { "type": "MeshRenderer" } ] } ] } })"},
    {"templates/TrainTile.json", R"({ "type": "Template", "name": "TrainTile", "root": { "name": "TrainTile", "tag": "Train",
        "components": [ { "type": "TrainController" } ] } })"},
    {"templates/SeaProp.json", R"({ "type": "Template", "name": "SeaProp", "root": { "name": "SeaProp" } })"},
    {"templates/RockProp.json", R"({ "type": "Template", "name": "RockProp", "root": { "name": "RockProp" } })"},
};

class LevelWorld : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A failed load leaves SetUp at once, with builder_ still null, and GoogleTest then skips
        // the test body.
        for (const auto& [path, json] : kWorldTemplates) ASSERT_EQ(engine::AssetDatabase::LoadJson(json, path), 0) << path;
        builderObject_ = engine::GameObject::Create("Builder");
        builder_ = builderObject_->AddComponent<LevelBuilder>();
    }

    static engine::GameObject* Template(std::string_view name) { return engine::AssetDatabase::FindTemplate(name); }

    LevelElement* Element(std::string name, ElementCategory category, std::string_view templateName = "Piece",
                          engine::Vector2Int size = {1, 1},
                          RailOverlapMode mode = RailOverlapMode::CannotOverlap) {
        auto e = std::make_unique<LevelElement>();
        e->SetName(std::move(name));
        e->category = category;
        e->size = size;
        e->railOverlapMode = mode;
        // An empty template name gives an element without a prefab; any other lookup result is
        // stored unchecked.
        e->gamePrefab = templateName.empty() ? nullptr : Template(templateName);
        // The database takes ownership here, so the returned pointer must not be deleted.
        return static_cast<LevelElement*>(engine::AssetDatabase::Add(std::move(e)));
    }

    LevelData* Level(int sx, int sy, std::string name = "Level") {
        auto level = std::make_unique<LevelData>();
        level->SetName(std::move(name));
        level->gridSizeX = sx;
        level->gridSizeY = sy;
        // A 3 by 2 level gets six entries per array. Clamping matters for a size such as -1 by 4,
        // where -4 would otherwise convert to an enormous size_t; the arrays stay empty instead.
        const size_t n = static_cast<size_t>(std::max(0, sx * sy));
        level->gridCells.assign(n, nullptr);
        level->gridRotations.assign(n, 0);
        level->gridScales.assign(n, engine::Vector3(1.0f));
        level->tileOverlays.assign(n, {});
        return static_cast<LevelData*>(engine::AssetDatabase::Add(std::move(level)));
    }
    static void Put(LevelData* level, int x, int y, LevelElement* e, int rot = 0, engine::Vector3 scale = engine::Vector3(1.0f)) {
        // In a level 3 wide, cell (2, 1) is entry 2 + 1 * 3 = 5. Nothing checks the range, so the
        // caller keeps x and y inside the grid.
        const size_t i = static_cast<size_t>(x + y * level->gridSizeX);
        level->gridCells[i] = e;
        level->gridRotations[i] = rot;
        level->gridScales[i] = scale;
    }
    static void Overlay(LevelData* level, int x, int y, LevelElement* e, int rot = 0) {
        // Overlays leave the cell's own element alone and stack up in call order. Elements and
        // rotations are pushed together so that equal positions belong together.
        auto& stack = level->tileOverlays[static_cast<size_t>(x + y * level->gridSizeX)];
        stack.elements.push_back(e);
        stack.rotations.push_back(rot);
    }

    // The builder's children whose names begin with `prefix`, in child order.
    std::vector<engine::GameObject*> Built(std::string_view prefix) const {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* c : builderObject_->transform()->Children()) {
            // Only direct children are searched, and an empty prefix matches them all.
            if (c->gameObject()->Name().starts_with(prefix)) out.push_back(c->gameObject());
        }
        return out;
    }
    engine::GameObject* BuiltOne(std::string_view prefix) const {
        auto all = Built(prefix);
        // ASSERT_EQ cannot be used in a function that returns a value, so execution continues
        // after a mismatch: callers get null for no match and the first child for several.
        EXPECT_EQ(all.size(), 1u) << prefix;
        return all.empty() ? nullptr : all.front();
    }

    // A level manager on its own object, wired to `database` and the fixture's builder; Start runs on the
    // next frame.
    LevelManager* AddManager(LevelDatabase* database) {
        engine::GameObject* go = engine::GameObject::Create("LevelManager");
        // The object stays inactive until both fields are set, so the manager never becomes active
        // without its database and builder.
        go->SetActive(false);
        auto* manager = go->AddComponent<LevelManager>();
        manager->database = database;
        manager->levelBuilder = builder_;
        go->SetActive(true);
        return manager;
    }

    engine::GameObject* builderObject_ = nullptr;
    LevelBuilder* builder_ = nullptr;
};

// Positions within a thousandth.
inline ::testing::AssertionResult Near(const engine::Vector3& actual, const engine::Vector3& expected, float tol = 1e-3f) {
    // The tolerance applies to each axis separately: an error of 0.0009 on all three passes,
    // though the distance is about 0.0016. A NaN component fails.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), engine::Vector3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace Velmor::Quenderholt::leveltest
