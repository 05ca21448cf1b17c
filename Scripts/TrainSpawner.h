#pragma once
// Stands where a train should appear: before its first frame it creates one train from the level database's
// list of trains at its own pose and applies the skins the current level asks for. The regular way a level
// gets its train is the level builder; this serves scenes that place a train by hand.
#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace Velmor::Quenderholt {

class LevelDatabase;

class TrainSpawner : public engine::Component {
public:
    LevelDatabase* database = nullptr;
    int trainIndex = 0;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;

    void SpawnTrainFromDatabase();

private:
    void ApplySkinsToTrain(engine::GameObject* spawnedTrain);
};

}  // namespace Velmor::Quenderholt
