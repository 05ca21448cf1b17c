#pragma once
// One kind of placeable piece (rail, scenery, spawner tile, coin, train, skin catalogue), identified by its
// asset name.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace Velmor::Quenderholt {

enum class ElementCategory : int {
    Environment = 0,
    Train = 1,
    Rail = 2,
    Spawner = 3,
    Color = 4,
    Wagon = 5,
    Coin = 6,
    Passengers = 7,
};

enum class RailOverlapMode : int {
    CannotOverlap = 0,
    // Whether other elements are allowed to occupy the same tile as this one.
    CanBeOnTop = 1,
};

struct TrainSkinEntry {
    std::string id;
    engine::Ref<engine::GameObject> modelPrefab;
    engine::Vector3 offsetPosition{0, 0, 0};

    void Fields(engine::FieldVisitor& v);
};

struct WagonSkinEntry {
    std::string id;
    engine::Ref<engine::GameObject> wagonPrefab;
    bool isGoldRailWagon = false;

    void Fields(engine::FieldVisitor& v);
};

class LevelElement : public engine::Asset {
public:
    LevelElement();

    ElementCategory category = ElementCategory::Environment;
    RailOverlapMode railOverlapMode = RailOverlapMode::CannotOverlap;
    engine::Texture* editorTexture = nullptr;  // authoring thumbnail
    bool hideInLevelEditor = false;
    engine::Vector2Int size{1, 1};
    int maxSpawnCount = 1;
    engine::Vector3 spawnOffset{0, 0, 0};
    // When set, every renderer of a placed piece uses it; on Color elements the colour presets recolour it.
    engine::Material* material = nullptr;
    engine::Ref<engine::GameObject> gamePrefab;
    std::vector<TrainSkinEntry> trainSkins;
    std::vector<WagonSkinEntry> wagonSkins;
    std::vector<engine::Ref<engine::GameObject>> passengersPrefabs;

    void Fields(engine::FieldVisitor& v) override;
    void OnLoaded() override;

    // Passenger-zone tiles are merged into whole zones instead of being placed cell by cell: the element
    // exists, is a Spawner, has a template, and that template carries a PassengerSpawnerZone.
    static bool IsPassengerZoneElement(const LevelElement* element);
};

}  // namespace Velmor::Quenderholt
