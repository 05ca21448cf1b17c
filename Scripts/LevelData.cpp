#include "LevelData.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(LevelData);

namespace {
const engine::Vector3 kUnitScale{1, 1, 1};
// A scale this close to zero was never set by the authoring tool.
constexpr float kZeroScaleSqrEpsilon = 1e-10f;
}  // namespace

void TileOverlayData::Fields(engine::FieldVisitor& v) {
    v("elements", elements);
    v("rotations", rotations);
    v("scales", scales);
}

void SpawnerZoneConfig::Fields(engine::FieldVisitor& v) {
    v("zoneID", zoneID);
    v("spawnCount", spawnCount);
    v("minDistanceFromRails", minDistanceFromRails);
    v("minDistanceFromPassengers", minDistanceFromPassengers);
    v("walkSpeed", walkSpeed);
    v("minWaitTime", minWaitTime);
    v("maxWaitTime", maxWaitTime);
    v("wanderRadius", wanderRadius);
    v("gridSizedDetector", gridSizedDetector);
    v("collectionSpeed", collectionSpeed);
    v("arcHeight", arcHeight);
    v("shrinkSpeed", shrinkSpeed);
    v("collectionStaggerDelay", collectionStaggerDelay);
    v("baselinePopulation", baselinePopulation);
    v("baselineBatchCount", baselineBatchCount);
    v("passengerModelPrefabs", passengerModelPrefabs);
}

void CoinConfig::Fields(engine::FieldVisitor& v) {
    v("gridIndex", gridIndex);
    v("isOverlay", isOverlay);
    v("positionOffset", positionOffset);
    v("fillAmount", fillAmount);
}

LevelData::LevelData() { SetName("New Level"); }

void LevelData::Fields(engine::FieldVisitor& v) {
    v("gridSizeX", gridSizeX);
    v("gridSizeY", gridSizeY);
    v("maximumPassengers", maximumPassengers);
    v("passengersPerWagon", passengersPerWagon);
    v("isGoldRailLevel", isGoldRailLevel);
    v("targetCoins", targetCoins);
    v("coinsPerWagon", coinsPerWagon);
    v("gridCells", gridCells);
    v("gridRotations", gridRotations);
    v("gridScales", gridScales);
    v("tileOverlays", tileOverlays);
    v("levelTrain", levelTrain);
    v("trainIndex", trainIndex);
    v("trainRotation", trainRotation);
    v("forceTrainSkins", forceTrainSkins);
    v("forcedLocomotiveSkinIndex", forcedLocomotiveSkinIndex);
    v("forcedWagonSkinIndex", forcedWagonSkinIndex);
    v("enableSea", enableSea);
    v("enableRocks", enableRocks);
    v("hasMigratedEnvironmentExtras", hasMigratedEnvironmentExtras);
    v("seaPlacement", seaPlacement);
    v("rocksPlacement", rocksPlacement);
    v("zoneConfigs", zoneConfigs);
    v("coinConfigs", coinConfigs);
}

// --- ValidateGrid ---------------------------------------------------------------------------------

void LevelData::ValidateGrid() {
    MigrateEnvironmentExtras();

    int count = 0;
    if (!TryGetCellCount(count)) {
        engine::Log::Error("[LevelData] Level '{}' ({}): grid size {} x {} gives no valid cell count (each side "
                           "0 to {}); the level is left without cells.",
                           engine::SafeForLog(Name()), engine::SafeForLog(SourcePath()), gridSizeX, gridSizeY, MaxGridSize);
        count = 0;
    }

    FitGridArrays(count);
    for (engine::Vector3& scale : gridScales) {
        if (engine::Math::SqrMagnitude(scale) < kZeroScaleSqrEpsilon) scale = kUnitScale;
    }
    FitTileOverlays(count);

    if (trainIndex >= count) {
        levelTrain = nullptr;
        trainIndex = -1;
    }
    // zoneConfigs and coinConfigs always exist as (possibly empty) lists.
}

// Levels authored before the placement fields had two on/off flags; they are read once, never again.
void LevelData::MigrateEnvironmentExtras() {
    if (hasMigratedEnvironmentExtras) return;
    if (enableSea) seaPlacement = EnvironmentExtraPlacement::BottomOnly;
    if (enableRocks) rocksPlacement = EnvironmentExtraPlacement::TopOnly;
    hasMigratedEnvironmentExtras = true;
}

std::string LevelData::GridSizeProblem() const {
    if (gridSizeX <= 0 || gridSizeY <= 0) return fmt::format("grid size {} x {} has a side below 1", gridSizeX, gridSizeY);
    if (!FitsMaxGridSize())
        return fmt::format("grid size {} x {} is larger than {} x {}", gridSizeX, gridSizeY, MaxGridSize, MaxGridSize);
    return {};
}

// False for a negative side or one beyond MaxGridSize: no array of that size is ever built.
bool LevelData::TryGetCellCount(int& count) const {
    if (gridSizeX < 0 || gridSizeY < 0 || !FitsMaxGridSize()) return false;
    count = gridSizeX * gridSizeY;
    return true;
}

// Cells are kept by flat index, not by coordinate: after a change of gridSizeX they shift between rows.
void LevelData::FitGridArrays(int count) {
    const size_t n = static_cast<size_t>(count);
    if (gridCells.size() == n) {
        if (gridRotations.size() != n) gridRotations.assign(n, 0);
        if (gridScales.size() != n) gridScales.assign(n, kUnitScale);
        return;
    }

    const size_t kept = std::min(gridCells.size(), n);
    std::vector<LevelElement*> cells(n, nullptr);
    std::vector<int> rotations(n, 0);
    std::vector<engine::Vector3> scales(n, kUnitScale);
    std::copy_n(gridCells.begin(), kept, cells.begin());
    std::copy_n(gridRotations.begin(), std::min(gridRotations.size(), kept), rotations.begin());
    std::copy_n(gridScales.begin(), std::min(gridScales.size(), kept), scales.begin());
    gridCells = std::move(cells);
    gridRotations = std::move(rotations);
    gridScales = std::move(scales);
}

// Records are held by value, so a slot is never empty: only the length needs fitting, keeping the
// records below the new length and adding empty ones after them.
void LevelData::FitTileOverlays(int count) {
    const size_t n = static_cast<size_t>(count);
    if (tileOverlays.size() != n) tileOverlays.resize(n);
}

// --- GetMergedSpawnerZones ------------------------------------------------------------------------

std::vector<std::vector<int>> LevelData::GetMergedSpawnerZones() const {
    std::vector<std::vector<int>> zones;
    if (gridCells.empty()) return zones;
    int count = 0;
    // Without a positive width the cell coordinates are undefined (and the builder refuses the level).
    if (gridSizeX <= 0 || !TryGetCellCount(count)) return zones;

    std::vector<bool> covered(static_cast<size_t>(count), false);
    // A cell at or past the grid's cell count lies beyond its last row and would mark nothing.
    const int cellsToScan = static_cast<int>(std::min(gridCells.size(), covered.size()));
    for (int i = 0; i < cellsToScan; ++i) {
        int rotation = 0;
        if (const LevelElement* element = SpawnerElementAt(i, rotation)) MarkFootprint(*element, i, rotation, covered);
    }

    std::vector<bool> visited(covered.size(), false);
    for (int seed = 0; seed < count; ++seed) {
        if (!covered[seed] || visited[seed]) continue;
        // The zone's own list is the first-in-first-out queue: cells join it when queued and are expanded
        // in that order, so it ends in fill order with the seed first.
        std::vector<int> zone{seed};
        visited[seed] = true;
        for (size_t head = 0; head < zone.size(); ++head) {
            const int x = zone[head] % gridSizeX;
            const int y = zone[head] / gridSizeX;
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : neighbours) {
                if (nx < 0 || nx >= gridSizeX || ny < 0 || ny >= gridSizeY) continue;
                const int next = nx + ny * gridSizeX;
                if (!covered[next] || visited[next]) continue;
                visited[next] = true;
                zone.push_back(next);
            }
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

// The passenger-zone element of a cell, or null. A base Spawner decides alone, even when it fails the
// zone test: its overlays are then hidden. Any other base lets the lowest qualifying overlay stand in.
const LevelElement* LevelData::SpawnerElementAt(int index, int& rotation) const {
    const size_t i = static_cast<size_t>(index);
    const LevelElement* element = gridCells[i];
    rotation = i < gridRotations.size() ? gridRotations[i] : 0;

    if ((!element || element->category != ElementCategory::Spawner) && i < tileOverlays.size()) {
        const TileOverlayData& overlay = tileOverlays[i];
        for (size_t j = 0; j < overlay.elements.size(); ++j) {
            if (LevelElement::IsPassengerZoneElement(overlay.elements[j])) {
                element = overlay.elements[j];
                rotation = j < overlay.rotations.size() ? overlay.rotations[j] : 0;
                break;
            }
        }
    }
    return LevelElement::IsPassengerZoneElement(element) ? element : nullptr;
}

// Footprint cells outside the grid are dropped, never wrapped to another row.
void LevelData::MarkFootprint(const LevelElement& element, int index, int rotation,
                              std::vector<bool>& covered) const {
    const int originX = index % gridSizeX;
    const int originY = index / gridSizeX;
    int width = element.size.x;
    int depth = element.size.y;
    if (rotation == 1 || rotation == 3) std::swap(width, depth);

    for (int dy = 0; dy < depth && originY + dy < gridSizeY; ++dy) {
        for (int dx = 0; dx < width && originX + dx < gridSizeX; ++dx) {
            covered[static_cast<size_t>(originX + dx + (originY + dy) * gridSizeX)] = true;
        }
    }
}

}  // namespace Velmor::Quenderholt
