#pragma once
// One coin of the grid (one component per coin, despite the name). It floats and spins in place, pops in with
// a short jump, and on a Gold Rail level, when the moving locomotive's coin nose touches it, flies to the
// nose, shrinking; on arrival it adds its fill amount to the goal, feeds the train's gold wagons and is
// remembered as collected for a continue after a crash. On other levels coins only float and spin.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class LevelData;
class TrainController;

class CoinsSpawner : public engine::Component {
public:
    // A coin's fill amount is kept within this range (it is a count of goal units).
    static constexpr int MaxFillAmount = 100;
    static constexpr float EntranceJumpDuration = 0.4f;

    // --- Coin Instance Data ---
    int fillAmount = 1;
    int gridIndex = -1;
    bool isOverlayCoin = false;
    // --- Idle Animation ---
    float baseRotationSpeed = 120.0f;
    float baseFloatSpeed = 3.0f;
    float baseFloatHeight = 0.2f;
    // --- Collection Animation ---
    float flySpeed = 15.0f;
    float shrinkSpeed = 5.0f;
    // --- Spawn Entrance ---
    bool playEntranceJump = true;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // --- read-only views for tests ---
    bool IsCollected() const { return isCollected; }
    const engine::Vector3& StartPos() const { return startPos; }

private:
    engine::Routine EntranceJumpRoutine();
    TrainController* Locomotive();
    void Arrive();
    // Bad numbers from the level asset, and a coin no train can reach, are reported once here.
    void CheckLevelData(const LevelData* level);

    engine::Vector3 startPos{0.0f};
    bool isCollected = false;
    engine::Ref<engine::Transform> targetTrainCar;
    bool isSpawning = false;
    float timeOffset = 0.0f;
    float myRotationSpeed = 0.0f;
    float myFloatSpeed = 0.0f;
    float myFloatHeight = 0.0f;
    engine::RoutineHandle jumpCoroutine{};
    bool hasJumpCoroutine = false;
    bool isGoldRailLevel = false;
    bool hasValidLevelData = false;
    int cachedCoinsPerWagon = 0;
    engine::Ref<TrainController> cachedLocomotive;
};

}  // namespace Velmor::Quenderholt
