#pragma once
// A stand-alone generator of passenger zones: one zone per connected area of a level's passenger-spawner
// cells, each placed at the scene root. Nothing in the game calls it; tools and data may bind it to build a
// level's zones without the level builder.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class LevelData;

class PassengerSpawnerZoneMerged : public engine::Component {
public:
    // For each area: a "Merged_SpawnerZone_{n}" object with a PassengerSpawnerZone, n the area's smallest cell
    // index, set up with the level's "Zone_ID_{n}" record (appended with defaults when the level has none).
    // Unlike the level builder, the area's rectangle is measured from each cell's centre.
    void SpawnMergedZones(LevelData* levelData);
};

}  // namespace Velmor::Quenderholt
