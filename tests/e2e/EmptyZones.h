#pragma once
// For runs about the train or the screens alone: every zone of the level being built is left empty, so no
// pickup pauses the train, adds wagons, counts towards the goal or wins the level under them.
#include <algorithm>
#include <string>
#include <vector>

#include "LevelData.h"
#include "LevelManager.h"
#include "engine/core/Event.h"

namespace Velmor::Quenderholt::e2e {

class EmptyZones {
    engine::Subscription<int, bool> subscription_{LevelManager::OnLevelLoadedEvent, [](int, bool) {
        LevelData* level = LevelManager::Instance() ? LevelManager::Instance()->CurrentLevelData() : nullptr;
        if (!level) return;
        for (const std::vector<int>& zone : level->GetMergedSpawnerZones()) {
            const std::string id = "Zone_ID_" + std::to_string(*std::min_element(zone.begin(), zone.end()));
            auto it = std::find_if(level->zoneConfigs.begin(), level->zoneConfigs.end(),
                                   [&](const SpawnerZoneConfig& c) { return c.zoneID == id; });
            if (it == level->zoneConfigs.end()) it = level->zoneConfigs.insert(level->zoneConfigs.end(), SpawnerZoneConfig{id});
            it->spawnCount = 0;
        }
    }};
};

}  // namespace Velmor::Quenderholt::e2e
