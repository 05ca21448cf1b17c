/*
 * Runs a coin from its entrance to its pickup. Start caches the level's numbers and the train,
 * corrects bad values and launches the entrance routine, which owns the position and scale while
 * `isSpawning` holds. Update then bobs the coin around `startPos` until OnTriggerEnter sets
 * `isCollected`, after which it flies the coin to the collider that touched it. The goal and the
 * train are credited only in Arrive, so a coin whose flight is cut short counts for nothing.
 */
#include "CoinsSpawner.h"

#include <algorithm>
#include <cmath>

#include "AudioManager.h"
#include "HapticManager.h"
#include "LevelInScene.h"
#include "LevelManager.h"
#include "Rails.h"
#include "TrainController.h"
#include "TrainNose.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(CoinsSpawner);

namespace {
constexpr float kRestLift = 0.2f;
constexpr float kJumpHeight = 1.5f;
constexpr float kArriveDistance = 0.1f;
constexpr float kArrivedScale = 0.01f;

// The level whose coinsPerWagon was last reported, so that a level's many coins report it once.
const LevelData* levelWarnedForCoinsPerWagon = nullptr;

// Varies a base value by up to 15 percent either way, so that neighbouring coins do not move in
// step.
float RandomFactor() { return engine::Random::Range(0.85f, 1.15f); }
}  // namespace

void CoinsSpawner::Fields(engine::FieldVisitor& v) {
    v("fillAmount", fillAmount);
    v("gridIndex", gridIndex);
    v("isOverlayCoin", isOverlayCoin);
    v("baseRotationSpeed", baseRotationSpeed);
    v("baseFloatSpeed", baseFloatSpeed);
    v("baseFloatHeight", baseFloatHeight);
    v("flySpeed", flySpeed);
    v("shrinkSpeed", shrinkSpeed);
    v("playEntranceJump", playEntranceJump);
}

void CoinsSpawner::Start() {
    const LevelData* level = LevelInScene::BuilderLevel();
    if (level) {
        isGoldRailLevel = level->isGoldRailLevel;
        cachedCoinsPerWagon = level->coinsPerWagon;
        hasValidLevelData = true;
    }
    cachedLocomotive = engine::FindObjectOfType<TrainController>();
    // Must follow the caching above, since it reads and corrects the cached values.
    CheckLevelData(level);

    engine::Transform* t = transform();
    // The raised point is the base of both the jump and the idle bobbing, which set the position
    // from it afresh each frame and so never drift.
    startPos = t->Position() + engine::Vector3(0.0f, kRestLift, 0.0f);
    timeOffset = engine::Random::Range(0.0f, 100.0f);
    myRotationSpeed = baseRotationSpeed * RandomFactor();
    myFloatSpeed = baseFloatSpeed * RandomFactor();
    myFloatHeight = baseFloatHeight * RandomFactor();
    t->Rotate(engine::kUp, engine::Random::Range(0.0f, 360.0f), engine::Space::World);
    if (playEntranceJump) {
        jumpCoroutine = StartRoutine(EntranceJumpRoutine());
        hasJumpCoroutine = true;
    }
}

void CoinsSpawner::CheckLevelData(const LevelData* level) {
    if (fillAmount < 1 || fillAmount > MaxFillAmount) {
        // For example, 0 becomes 1 and 250 becomes 100. This applies on every level, before the
        // Gold Rail check below.
        const int kept = std::clamp(fillAmount, 1, MaxFillAmount);
        engine::Log::Warning("[CoinsSpawner] The coin on cell {} has fillAmount {}; it counts {}.", gridIndex, fillAmount, kept);
        fillAmount = kept;
    }
    if (!level || !isGoldRailLevel) return;
    if (cachedCoinsPerWagon < 1) {
        // `exchange` stores this level and returns the one reported before, so the warning is
        // skipped when they are the same.
        if (std::exchange(levelWarnedForCoinsPerWagon, level) != level) {
            engine::Log::Warning("[CoinsSpawner] Level {} has coinsPerWagon {}; every coin adds a gold wagon.",
                                 engine::SafeForLog(level->Name()), cachedCoinsPerWagon);
        }
        cachedCoinsPerWagon = 1;
    }
    // The nose follows the rail pieces: a coin with none near it is never reached.
    const float tile = LevelManager::Instance() ? LevelManager::Instance()->tileSize : 1.0f;
    const engine::Vector3 at = transform()->Position();
    const bool onRail = std::ranges::any_of(engine::FindObjectsOfType<Rails>(true), [&](const Rails* r) {
        const engine::Vector3 d = r->DestinationPoint() - at;
        // Compares squared distances in the ground plane, so height does not matter: with a tile
        // of 1, a rail point 0.6 away in x and 0.8 in z just counts.
        return d.x * d.x + d.z * d.z <= tile * tile;
    });
    if (!onRail) {
        engine::Log::Warning("[CoinsSpawner] The coin on cell {} of level {} lies on no rail; no train can collect it.", gridIndex,
                             engine::SafeForLog(level->Name()));
    }
}

engine::Routine CoinsSpawner::EntranceJumpRoutine() {
    isSpawning = true;
    float elapsed = 0.0f;
    engine::Transform* t = transform();
    const engine::Vector3 finalScale = t->LocalScale();
    // The full scale must be read before this line, as it is the value the coin grows back to.
    t->SetLocalScale(engine::Vector3(0.0f));
    while (elapsed < EntranceJumpDuration) {
        elapsed += engine::Time::deltaTime();
        const float k = elapsed / EntranceJumpDuration;
        t->SetLocalScale(finalScale * std::clamp(k, 0.0f, 1.0f));
        // Half a sine wave: at 0.2 of the 0.4 seconds the coin is 1.5 up and at half its scale.
        t->SetPosition(startPos + engine::Vector3(0.0f, std::sin(k * engine::Math::Pi) * kJumpHeight, 0.0f));
        co_await engine::NextFrame();
    }
    // The last step can overshoot the duration, so the exact resting pose is set here before
    // Update takes over.
    t->SetLocalScale(finalScale);
    t->SetPosition(startPos);
    isSpawning = false;
}

TrainController* CoinsSpawner::Locomotive() {
    // Searches again whenever the reference is empty, for instance when no train existed at Start.
    if (!cachedLocomotive) cachedLocomotive = engine::FindObjectOfType<TrainController>();
    return cachedLocomotive.Get();
}

void CoinsSpawner::Update() {
    engine::Transform* t = transform();
    const float dt = engine::Time::deltaTime();
    if (!isCollected) {
        // The entrance routine is writing the position now; bobbing here would overwrite the jump.
        if (isSpawning) return;
        t->Rotate(engine::kUp, myRotationSpeed * dt, engine::Space::World);
        t->SetPosition(startPos + engine::Vector3(0.0f, myFloatHeight * std::sin((engine::Time::time() + timeOffset) * myFloatSpeed), 0.0f));
        return;
    }
    engine::Transform* target = targetTrainCar.Get();
    const TrainController* train = cachedLocomotive.Get();
    // Nothing counts once the train it flies to has gone or crashed.
    if (!target || (train && train->IsCrashed())) {
        engine::Destroy(gameObject());
        return;
    }
    t->SetPosition(engine::Math::MoveTowards(t->Position(), target->Position(), flySpeed * dt));
    t->SetLocalScale(engine::Math::MoveTowards(t->LocalScale(), engine::Vector3(0.0f), shrinkSpeed * dt));
    // Either end suffices: a coin that shrinks away before catching a moving target still arrives
    // and is counted.
    if (glm::distance(t->Position(), target->Position()) < kArriveDistance || t->LocalScale().x <= kArrivedScale) Arrive();
}

void CoinsSpawner::Arrive() {
    HapticManager::PlayLight();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoinFill(transform()->Position());
    LevelManager* manager = LevelManager::Instance();
    if (manager) {
        // The goal grows by one unit per call, so a coin with a fill amount of 3 makes three
        // calls.
        for (int i = 0; i < fillAmount; ++i) manager->AddPassenger();
    }
    if (hasValidLevelData) {
        if (TrainController* train = Locomotive()) train->OnCoinCollected(cachedCoinsPerWagon, fillAmount);
    }
    // The default index of -1 marks a coin without a cell, which is not recorded.
    if (manager && gridIndex >= 0) manager->MarkCoinCollected(gridIndex, isOverlayCoin);
    engine::Destroy(gameObject());
}

void CoinsSpawner::OnTriggerEnter(engine::Collider& other) {
    if (isCollected || !isGoldRailLevel) return;
    if (!other.gameObject()->GetComponent<TrainNose>()) return;
    TrainController* train = Locomotive();
    if (train) {
        if (!train->HasStartedMoving()) return;
        // A crashed train, or one whose victory has begun, collects nothing more.
        if (train->IsCrashed() || train->HasWon()) return;
    }
    if (LevelManager* manager = LevelManager::Instance(); train && manager) {
        const int remaining = manager->RemainingPassengersNeeded();
        // With 3 still needed, a coin of 5 completes the goal and pauses the train, while a coin
        // of 2 does not. At 0 remaining the goal is already met and no pause is asked for.
        if (remaining > 0 && fillAmount >= remaining) train->PauseForGoalCompletionPickup();
    }
    // From here on Update takes the flight branch and further contacts return at once.
    isCollected = true;
    targetTrainCar = other.transform();
    if (hasJumpCoroutine) {
        // Left running, the entrance routine would keep resetting the position and scale against
        // the flight. The coin shrinks on from whatever scale it had reached.
        StopRoutine(jumpCoroutine);
        hasJumpCoroutine = false;
        isSpawning = false;
    }
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>(false)) {
        if (c->Enabled()) c->SetEnabled(false);
    }
}

}  // namespace Velmor::Quenderholt
