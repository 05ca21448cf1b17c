// The crash (feedback at once, defeat 1.5 s later), the victory wave along the cars, and the car bounce.
// Each runs at most once per locomotive where it ends the run, and the crash and the victory exclude each other.
#include <algorithm>

#include "AudioManager.h"
#include "CameraController.h"
#include "GameSettingsManager.h"
#include "HapticManager.h"
#include "LevelElement.h"
#include "LevelManager.h"
#include "ParticlesSystemManager.h"
#include "SaveController.h"
#include "TrainController.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

namespace Velmor::Quenderholt {

namespace {
constexpr float kShakeDuration = 0.6f;
constexpr float kShakeMagnitude = 1.2f;
constexpr float kDefeatDelay = 1.5f;
constexpr float kPauseBeforeWave = 1.0f;
constexpr float kPauseAfterReset = 0.15f;
constexpr float kPauseBeforeWinSound = 0.2f;
// An absolute scale on all three axes, not a factor on the model's own scale.
constexpr float kBouncePeak = 1.1f;
// The length of one half of the bounce: 0.1 s up and 0.1 s down, so about 0.2 s in all.
constexpr float kBounceHalf = 0.1f;
}  // namespace

std::string TrainController::CrashTrainId() const {
    if (!trainSkinData) return "";
    const int selected = SaveController::SelectedSkin();
    const auto& skins = trainSkinData->trainSkins;
    // The saved index may not fit the skin list. With three skins, 0 to 2 are accepted, and
    // anything else gives the same empty id as having no skin data.
    if (selected < 0 || selected >= static_cast<int>(skins.size())) return "";
    return skins[static_cast<size_t>(selected)].id;
}

void TrainController::TriggerCrashSequence() {
    if (run_->isCrashed || isLevelComplete) return;
    // Set before the effects start, so a second crash call made while they run returns at the
    // guard above.
    run_->isCrashed = true;
    HapticManager::PlayStrong();
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->StopTrainMovingSound();
        audio->PlayCrash(transform()->Position());
    }
    // Both lookups return at once if their field is already filled, so the search is made at the
    // first crash that needs it.
    FetchParticlesDataFromProject();
    FindSpawnPoint();
    if (ParticlesSystemManager* particles = ParticlesSystemManager::Instance(); particles && particlesData) {
        engine::GameObject* slot = Particles_SpawnPoint.Get();
        // The spawn point is optional: without it a null slot is passed along with the
        // locomotive's own transform.
        particles->PlayCrashParticles(particlesData, slot ? slot->transform() : nullptr, transform(), CrashTrainId());
    }
    run_->currentSpeed = run_->targetSpeed = 0.0f;
    // FixedUpdate returns early from now on and no longer touches the body, so the velocity has to
    // be cleared here or the wreck would keep rolling.
    StopBody();
    if (CameraController* camera = engine::FindObjectOfType<CameraController>()) camera->TriggerShake(kShakeDuration, kShakeMagnitude);
    StartRoutine(DelayedLoseSequence());
}

engine::Routine TrainController::DelayedLoseSequence() {
    co_await engine::WaitForSeconds(kDefeatDelay);
    // Looked up after the wait, not before it, so no pointer has to survive the delay. Without a
    // manager the routine just ends.
    if (LevelManager* manager = engine::FindObjectOfType<LevelManager>()) manager->TriggerLevelDefeat();
}

void TrainController::TriggerVictorySequence(std::function<void()> onComplete) {
    if (isLevelComplete || run_->isCrashed) return;
    // From here on TriggerCrashSequence returns at its guard, so nothing that touches the train
    // during the wave can turn the win into a defeat.
    isLevelComplete = true;
    if (AudioManager* audio = AudioManager::Instance()) audio->StopTrainMovingSound();
    run_->currentSpeed = run_->targetSpeed = 0.0f;
    StopBody();
    StartRoutine(VictoryWaveRoutine(std::move(onComplete)));
}

engine::Routine TrainController::VictoryWaveRoutine(std::function<void()> onComplete) {
    co_await engine::WaitForSeconds(kPauseBeforeWave);

    std::vector<WagonController*> wagons = engine::FindObjectsOfType<WagonController>(false);
    DiscoverWagons();
    // The wave writes car positions directly, so the wagon followers are switched off first and do
    // not compete for the same transforms. This routine does not switch them on again.
    for (WagonController* w : wagons) w->SetEnabled(false);
    // A copy, because the loop below waits between cars and the live list could change in the
    // meantime. The handles let a car that has since been destroyed be skipped.
    const std::vector<engine::Ref<engine::Transform>> snapshot = run_->trainSegments;
    for (const auto& car : snapshot) {
        if (car) car->SetLocalScale(engine::Vector3(1.0f));
    }
    co_await engine::WaitForSeconds(kPauseAfterReset);

    // Faster games get a quicker wave. A top speed of 20 gives a scale of 2 and a stagger of 0.1
    // s. Top speeds of 10 or less keep the scale at 1, and from 40 upwards the stagger rests on
    // its 0.05 s floor.
    const float speedScale = std::max(GameSettingsManager::TopSpeed() / 10.0f, 1.0f);
    const float stagger = std::max(0.2f / speedScale, 0.05f);
    for (const auto& car : snapshot) {
        if (engine::Transform* t = car.Get()) {
            // Started without being awaited, so neighbouring cars overlap. At scale 1 a car needs
            // about 0.34 s (0.12 up, 0.1 held, 0.12 down), while the next one starts after 0.2 s.
            StartRoutine(AnimateElevateWave(car, speedScale));
            if (AudioManager* audio = AudioManager::Instance()) audio->PlayPassengersFill(t->Position());
        }
        // Outside the null check, so a missing car still takes up its beat. After the last car
        // this wait and the pause below add up to 0.4 s at scale 1, enough for its 0.34 s movement
        // to finish before the win sound.
        co_await engine::WaitForSeconds(stagger);
    }
    co_await engine::WaitForSeconds(kPauseBeforeWinSound);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayWin();
    if (onComplete) onComplete();
}

engine::Routine TrainController::AnimateElevateWave(engine::Ref<engine::Transform> segment, float speedScale) {
    if (!segment) co_return;
    // The resting position is captured once and written back at the end, so frame timing leaves no
    // lasting height error.
    const engine::Vector3 start = segment->Position();
    const engine::Vector3 top = start + engine::Vector3(0.0f, 1.0f, 0.0f);
    const float duration = std::max(0.12f / speedScale, 0.05f);
    const float hold = std::max(0.1f / speedScale, 0.05f);
    for (float elapsed = 0.0f; elapsed < duration; elapsed += engine::Time::deltaTime()) {
        // The car may have been destroyed while the routine was waiting, so the handle is tested
        // again after each wait before it is used.
        if (!segment) co_return;
        segment->SetPosition(engine::Math::Lerp(start, top, elapsed / duration));
        co_await engine::NextFrame();
    }
    if (!segment) co_return;
    // The loop ends without ever drawing the full fraction of 1, so the top is set exactly before
    // the hold.
    segment->SetPosition(top);
    co_await engine::WaitForSeconds(hold);
    for (float elapsed = 0.0f; elapsed < duration; elapsed += engine::Time::deltaTime()) {
        if (!segment) co_return;
        segment->SetPosition(engine::Math::Lerp(top, start, elapsed / duration));
        co_await engine::NextFrame();
    }
    if (segment) segment->SetPosition(start);
}

void TrainController::TriggerCarBounce(engine::Transform*) {
    for (const auto& car : run_->trainSegments) {
        engine::Transform* t = car.Get();
        if (!t) continue;
        engine::Transform* body = nullptr;
        if (t == transform()) {
            // The locomotive bounces through its visible skin model alone, which leaves its root,
            // and the parts attached to it, at their own scale.
            if (engine::GameObject* model = skins_.ShownModel()) body = model->transform();
        } else if (t->GetComponent<WagonController>()) {
            for (engine::Transform* child : t->Children()) {
                // Picks the first active child whose name lacks "Sensor", so a sensor is not the
                // part that gets scaled. The name test is case-sensitive.
                if (child->gameObject()->Name().find("Sensor") == std::string::npos && child->gameObject()->ActiveInHierarchy()) {
                    body = child;
                    break;
                }
            }
            // A wagon with no suitable child is scaled as a whole.
            if (!body) body = t;
        }
        if (body) StartRoutine(AnimateCarBounce(body));
    }
}

engine::Routine TrainController::AnimateCarBounce(engine::Ref<engine::Transform> activeSkin) {
    if (!activeSkin) co_return;
    // Starts from the present scale, so a bounce that begins during another one does not jump.
    // Whatever the starting scale was, the part ends at exactly 1.
    const engine::Vector3 from = activeSkin->LocalScale();
    const engine::Vector3 peak(kBouncePeak);
    for (float elapsed = 0.0f; elapsed < kBounceHalf; elapsed += engine::Time::deltaTime()) {
        if (!activeSkin) co_return;
        activeSkin->SetLocalScale(engine::Math::Lerp(from, peak, elapsed / kBounceHalf));
        co_await engine::NextFrame();
    }
    if (!activeSkin) co_return;
    activeSkin->SetLocalScale(peak);
    for (float elapsed = 0.0f; elapsed < kBounceHalf; elapsed += engine::Time::deltaTime()) {
        if (!activeSkin) co_return;
        activeSkin->SetLocalScale(engine::Math::Lerp(peak, engine::Vector3(1.0f), elapsed / kBounceHalf));
        co_await engine::NextFrame();
    }
    if (activeSkin) activeSkin->SetLocalScale(engine::Vector3(1.0f));
}

}  // namespace Velmor::Quenderholt
