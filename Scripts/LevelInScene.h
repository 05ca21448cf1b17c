#pragma once
// What the pieces of a built level (coins, passenger zones) and the builder ask of the units above them in the
// scene, without knowing them: the builder answers for the level it holds, the level flow for the rest. With no
// builder or no level flow in the scene, each answer is what that absence means.
#include <array>
#include <string>

namespace Velmor::Quenderholt {

class LevelBuilder;
class LevelData;

namespace LevelInScene {

// The level the scene's (first active) level builder holds, or nullptr.
const LevelData* BuilderLevel();

// The world-space size of a single 1x1 grid cell: the level flow's, else 1.
float TileSize();
// The level flow drives this builder and builds the saved level on it itself.
bool IsBuiltByLevelFlow(const LevelBuilder* builder);
// The coin was collected in this attempt, so a continue leaves it off the grid.
bool IsCoinAlreadyCollected(int coinGridIndex, bool isOverlay);
// During a continue reload only: the waiting passengers of a zone per side (Left, Right, Top, Bottom).
bool TryGetSavedZonePassengers(const std::string& zoneID, std::array<int, 4>& passengersBySide);

}  // namespace LevelInScene

}  // namespace Velmor::Quenderholt
