/*
 * Passes a grid element and its skin records to a field visitor, corrects the spawn limit in
 * OnLoaded, and decides which elements count as passenger zones when LevelData merges spawner
 * cells.
 */
#include "LevelElement.h"

#include <algorithm>

#include "PassengerSpawnerZone.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(LevelElement);

void TrainSkinEntry::Fields(engine::FieldVisitor& v) {
    v("id", id);
    v("modelPrefab", modelPrefab);
    v("offsetPosition", offsetPosition);
}

void WagonSkinEntry::Fields(engine::FieldVisitor& v) {
    v("id", id);
    v("wagonPrefab", wagonPrefab);
    v("isGoldRailWagon", isGoldRailWagon);
}

LevelElement::LevelElement() { SetName("New Element"); }

void LevelElement::Fields(engine::FieldVisitor& v) {
    v("category", category);
    v("railOverlapMode", railOverlapMode);
    v("editorTexture", editorTexture);
    v("hideInLevelEditor", hideInLevelEditor);
    v("size", size);
    v("maxSpawnCount", maxSpawnCount);
    v("spawnOffset", spawnOffset);
    v("material", material);
    v("gamePrefab", gamePrefab);
    v("trainSkins", trainSkins);
    v("wagonSkins", wagonSkins);
    v("passengersPrefabs", passengersPrefabs);
}

// Keeps the limit at one or more: 0 and -3 both become 1, while 5 stays 5.
void LevelElement::OnLoaded() { maxSpawnCount = std::max(maxSpawnCount, 1); }

// Null gives false, so LevelData can pass empty cells and overlay slots unchecked. The Spawner
// category alone is not enough; the prefab must also carry the zone component.
bool LevelElement::IsPassengerZoneElement(const LevelElement* element) {
    if (!element || element->category != ElementCategory::Spawner) return false;
    engine::GameObject* prefab = element->gamePrefab.Get();
    return prefab && prefab->GetComponent<PassengerSpawnerZone>() != nullptr;
}

}  // namespace Velmor::Quenderholt
