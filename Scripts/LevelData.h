#pragma once
// One level: the grid of element references with rotations, scales and overlay stacks, the train's start,
// the goal, and the per-zone and per-coin settings.
//
// Cell (x, y) has the flat index x + y * gridSizeX; x runs along world X, y along world Z. Rotations are
// whole quarter turns about the vertical axis (0 to 3). A footprint extends from its cell towards +x and +y,
// its extents swapped for one and three quarter turns.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "LevelElement.h"

namespace Velmor::Quenderholt {

enum class EnvironmentExtraPlacement : int {
    None = 0,
    TopOnly = 1,     // beyond the grid's far edge (z above gridSizeY)
    BottomOnly = 2,  // before the near edge (negative z)
    Both = 3,
};

// The stack of further elements on one cell, index 0 lowest. A missing rotation counts as 0, a missing
// scale as one; a zero scale stays zero.
struct TileOverlayData {
    std::vector<LevelElement*> elements;
    std::vector<int> rotations;
    std::vector<engine::Vector3> scales;

    void Fields(engine::FieldVisitor& v);
};

// Passenger settings of one merged zone, keyed by "Zone_ID_{smallest cell index}".
struct SpawnerZoneConfig {
    std::string zoneID;
    int spawnCount = 8;
    float minDistanceFromRails = 1.5f;
    float minDistanceFromPassengers = 1.0f;
    float walkSpeed = 1.2f;
    float minWaitTime = 1.0f;
    float maxWaitTime = 4.0f;
    float wanderRadius = 1.5f;
    int gridSizedDetector = 1;
    float collectionSpeed = 2.5f;
    float arcHeight = 3.5f;
    float shrinkSpeed = 4.5f;
    float collectionStaggerDelay = 0.22f;
    float baselinePopulation = 8.0f;
    float baselineBatchCount = 2.0f;
    std::vector<engine::Ref<engine::GameObject>> passengerModelPrefabs;

    void Fields(engine::FieldVisitor& v);
};

// One coin of a Gold Rail level.
struct CoinConfig {
    int gridIndex = 0;
    bool isOverlay = false;
    engine::Vector3 positionOffset{0, 0, 0};
    int fillAmount = 1;

    void Fields(engine::FieldVisitor& v);
};

class LevelData : public engine::Asset {
public:
    // The largest side of a level, in tiles. A larger grid is refused: its arrays alone would take gigabytes
    // and its build minutes.
    static constexpr int MaxGridSize = 256;

    LevelData();

    int gridSizeX = 28;
    int gridSizeY = 28;
    int maximumPassengers = 50;
    int passengersPerWagon = 3;
    bool isGoldRailLevel = false;
    int targetCoins = 10;
    int coinsPerWagon = 3;
    std::vector<LevelElement*> gridCells;
    std::vector<int> gridRotations;
    std::vector<engine::Vector3> gridScales;
    std::vector<TileOverlayData> tileOverlays;
    LevelElement* levelTrain = nullptr;
    int trainIndex = -1;
    int trainRotation = 0;
    bool forceTrainSkins = false;
    int forcedLocomotiveSkinIndex = 0;
    int forcedWagonSkinIndex = 0;
    bool enableSea = false;
    bool enableRocks = false;
    bool hasMigratedEnvironmentExtras = false;
    EnvironmentExtraPlacement seaPlacement = EnvironmentExtraPlacement::None;
    EnvironmentExtraPlacement rocksPlacement = EnvironmentExtraPlacement::None;
    std::vector<SpawnerZoneConfig> zoneConfigs;
    std::vector<CoinConfig> coinConfigs;

    void Fields(engine::FieldVisitor& v) override;

    // Repairs the level in place before a build: array lengths matched to the grid, zero base scales made
    // one, an out-of-grid train removed. A grid size that gives no valid cell count (a negative side, or one
    // beyond MaxGridSize) leaves no cells.
    void ValidateGrid();
    bool FitsMaxGridSize() const { return gridSizeX <= MaxGridSize && gridSizeY <= MaxGridSize; }
    // Why the grid cannot be built ("grid size -3 x 28 has a side below 1"), or empty when it can.
    std::string GridSizeProblem() const;
    // One list of flat cell indices per 4-connected passenger zone, in the order of each zone's smallest
    // index; each list holds its cells in breadth-first order from that seed.
    std::vector<std::vector<int>> GetMergedSpawnerZones() const;

private:
    void MigrateEnvironmentExtras();
    bool TryGetCellCount(int& count) const;
    void FitGridArrays(int count);
    void FitTileOverlays(int count);
    void MarkFootprint(const LevelElement& element, int index, int rotation, std::vector<bool>& covered) const;
    const LevelElement* SpawnerElementAt(int index, int& rotation) const;
};

}  // namespace Velmor::Quenderholt
