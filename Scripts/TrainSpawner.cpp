/*
 * Creates one train at this object's pose when the component starts, then dresses it.
 * SpawnTrainFromDatabase checks the database, the index and the prefab in turn, and a failed check
 * logs an error and leaves the scene without a train. ApplySkinsToTrain then takes the skin
 * indices from the current level if it forces them, else from the LevelManager's global choice,
 * and from index 0 when there is no manager or level to ask.
 */
#include "TrainSpawner.h"

#include "LevelData.h"
#include "LevelDatabase.h"
#include "LevelElement.h"
#include "LevelManager.h"
#include "TrainController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TrainSpawner);

void TrainSpawner::Fields(engine::FieldVisitor& v) {
    v("database", database);
    v("trainIndex", trainIndex);
}

void TrainSpawner::Start() { SpawnTrainFromDatabase(); }

// Keeps no record of what it made, so a further call creates another train on the same spot.
void TrainSpawner::SpawnTrainFromDatabase() {
    if (!database) {
        engine::Log::Error(
            "[TrainSpawner] ERROR: LevelDatabase is NOT assigned on {}. Please drag the Database asset into the slot.",
            gameObject()->Name());
        return;
    }
    const auto& trains = database->availableTrains;
    const int count = static_cast<int>(trains.size());
    // An empty list rejects every index, the default 0 included.
    if (trainIndex < 0 || trainIndex >= count) {
        engine::Log::Error("[TrainSpawner] ERROR: Index {} is out of bounds! The database only has {} trains.",
                           trainIndex, count);
        return;
    }
    LevelElement* element = trains[trainIndex];
    if (!element || !element->gamePrefab) {
        engine::Log::Error("[TrainSpawner] ERROR: Selected LevelElement or its gamePrefab is null at index {}!",
                           trainIndex);
        return;
    }
    engine::GameObject* spawned =
        engine::Instantiate(element->gamePrefab.Get(), transform()->Position(), transform()->Rotation(), nullptr);
    if (!spawned) return;
    spawned->SetName(element->Name() + "_Spawned");
    ApplySkinsToTrain(spawned);
}

void TrainSpawner::ApplySkinsToTrain(engine::GameObject* spawnedTrain) {
    TrainController* train = spawnedTrain->GetComponentInChildren<TrainController>(false);
    if (!train) {
        engine::Log::Warning(
            "[TrainSpawner] Spawned train does NOT have the 'TrainController' script attached! Cannot apply skins.");
        return;
    }
    // The level is read from the manager's database, not from this component's own, which supplies
    // only the train.
    LevelManager* manager = engine::FindObjectOfType<LevelManager>(false);
    if (!manager || !manager->database) {
        engine::Log::Warning(
            "[TrainSpawner] Could not find LevelManager in the scene to check skin settings. Defaulting to index 0.");
        train->ApplySkins(0, 0);
        return;
    }
    const LevelDatabase* levels = manager->database;
    const int i = levels->currentLevelIndex;
    // An index outside the list gives a null level, which is handled like an empty entry: both
    // skins fall back to index 0.
    const LevelData* level =
        i >= 0 && i < static_cast<int>(levels->allLevels.size()) ? levels->allLevels[i] : nullptr;
    if (!level) {
        train->ApplySkins(0, 0);
        return;
    }
    if (level->forceTrainSkins) {
        train->ApplySkins(level->forcedLocomotiveSkinIndex, level->forcedWagonSkinIndex);
    } else {
        train->ApplySkins(manager->globalLocomotiveSkinIndex, manager->globalWagonSkinIndex);
    }
}

}  // namespace Velmor::Quenderholt
