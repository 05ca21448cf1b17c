#include "PassengerSpawnerZoneMerged.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "LevelData.h"
#include "LevelElement.h"
#include "LevelManager.h"
#include "PassengerSpawnerZone.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(PassengerSpawnerZoneMerged);

namespace {

// A cell's spawner element and its quarter turns: the base element when it is a spawner, else the first
// spawner among the cell's overlays; null for a cell covered only by a neighbour's footprint.
const LevelElement* SpawnerAt(const LevelData& level, size_t i, int& rotation) {
    rotation = 0;
    if (i < level.gridCells.size() && level.gridCells[i] && level.gridCells[i]->category == ElementCategory::Spawner) {
        rotation = i < level.gridRotations.size() ? level.gridRotations[i] : 0;
        return level.gridCells[i];
    }
    if (i >= level.tileOverlays.size()) return nullptr;
    const TileOverlayData& stack = level.tileOverlays[i];
    for (size_t k = 0; k < stack.elements.size(); ++k) {
        if (stack.elements[k] && stack.elements[k]->category == ElementCategory::Spawner) {
            rotation = k < stack.rotations.size() ? stack.rotations[k] : 0;
            return stack.elements[k];
        }
    }
    return nullptr;
}

// The area's rectangle on the ground (x along world X, y along world Z) and the height its zone stands at.
struct AreaBounds {
    engine::Vector2 min{std::numeric_limits<float>::max()};
    engine::Vector2 max{std::numeric_limits<float>::lowest()};
    float height = 0.0f;

    engine::Vector2 Size() const { return max - min; }
    engine::Vector2 Centre() const { return (min + max) / 2.0f; }
};

// Every cell spans its spawner's footprint (a plain tile without one) centred on the cell's own centre.
AreaBounds MeasureArea(const LevelData& level, const std::vector<int>& area, float tile) {
    AreaBounds bounds;
    for (int c : area) {
        const engine::Vector2 centre(static_cast<float>(c % level.gridSizeX) * tile,
                                     static_cast<float>(c / level.gridSizeX) * tile);
        engine::Vector2 extent(tile);
        int rotation = 0;
        if (const LevelElement* spawner = SpawnerAt(level, static_cast<size_t>(c), rotation)) {
            const bool quarterTurned = rotation == 1 || rotation == 3;
            const engine::Vector2Int size = spawner->size;
            extent = engine::Vector2(static_cast<float>(quarterTurned ? size.y : size.x),
                                     static_cast<float>(quarterTurned ? size.x : size.y)) * tile;
            if (spawner->railOverlapMode == RailOverlapMode::CanBeOnTop) bounds.height = 0.5f;
        }
        bounds.min = glm::min(bounds.min, centre - extent / 2.0f);
        bounds.max = glm::max(bounds.max, centre + extent / 2.0f);
    }
    return bounds;
}

// The level's record for the zone, appended with the defaults when it has none (the level keeps it).
SpawnerZoneConfig FindOrAddZoneConfig(LevelData& level, const std::string& zoneId) {
    auto it = std::find_if(level.zoneConfigs.begin(), level.zoneConfigs.end(),
                           [&](const SpawnerZoneConfig& c) { return c.zoneID == zoneId; });
    if (it != level.zoneConfigs.end()) return *it;
    SpawnerZoneConfig fresh;
    fresh.zoneID = zoneId;
    level.zoneConfigs.push_back(fresh);
    return fresh;
}

}  // namespace

void PassengerSpawnerZoneMerged::SpawnMergedZones(LevelData* levelData) {
    if (!levelData) {
        engine::Log::Error("No level data provided to Spawner Generator.");
        return;
    }
    const LevelManager* manager = LevelManager::Instance();
    const float tile = manager ? manager->tileSize : 1.0f;

    std::optional<PassengerSpawnerZone::LevelLookups> lookups;  // once, for the first zone
    for (const std::vector<int>& area : levelData->GetMergedSpawnerZones()) {
        if (area.empty()) continue;
        const int n = *std::min_element(area.begin(), area.end());
        const AreaBounds bounds = MeasureArea(*levelData, area, tile);

        engine::GameObject* go = engine::GameObject::Create("Merged_SpawnerZone_" + std::to_string(n), gameObject()->GetScene());
        go->transform()->SetPosition({bounds.Centre().x, bounds.height, bounds.Centre().y});
        auto* zone = go->AddComponent<PassengerSpawnerZone>();

        const SpawnerZoneConfig config = FindOrAddZoneConfig(*levelData, "Zone_ID_" + std::to_string(n));
        if (!lookups) lookups = PassengerSpawnerZone::LookUpLevel();
        zone->InitializeZone(config, bounds.Size(), *lookups);
    }
}

}  // namespace Velmor::Quenderholt
