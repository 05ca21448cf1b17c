/*
 * Brings the locomotive from its loaded fields to a train ready to run, and holds the calls that
 * pause, slow and release it. Start works in stages that build on each other: tuning values and
 * skins, then rail state and rail network, then the chain of wagons, and last the rail the front
 * sensor already stands on. What changes during a level sits in run_, with the state of
 * intersections in crossing_. Pausing and resuming only write speeds and a flag there and do not
 * move the train themselves.
 */
#include "TrainController.h"

#include <cmath>

#include "AudioManager.h"
#include "GameSettingsManager.h"
#include "LevelElement.h"
#include "ParticlesSystem.h"
#include "SaveController.h"
#include "TrainSensor.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TrainController);

TrainController::TrainController() = default;

void TrainController::Fields(engine::FieldVisitor& v) {
    v("trainSkinData", trainSkinData);
    v("wagonSkinData", wagonSkinData);
    v("trainPlaceholder", trainPlaceholder);
    v("selectedWagonPrefab", selectedWagonPrefab);
    v("sensorFront", sensorFront);
    v("sensorBack", sensorBack);
    v("sensorSweepRadius", sensorSweepRadius);
    v("particlesData", particlesData);
    v("Particles_SpawnPoint", Particles_SpawnPoint);
    v("locomotiveSpacing", locomotiveSpacing);
    v("wagonSpacing", wagonSpacing);
    v("wagonCouplingGap", wagonCouplingGap);
    v("turnDegreesPerSecondAtReferenceSpeed", turnDegreesPerSecondAtReferenceSpeed);
    v("referenceSpeedForTurnRate", referenceSpeedForTurnRate);
    v("waypointReachedDistance", waypointReachedDistance);
    v("intersectionSpeedMultiplier", intersectionSpeedMultiplier);
    v("logIntersectionDecisions", logIntersectionDecisions);
    v("coinNoseRadius", coinNoseRadius);
    v("railNodeHeightAboveTrainPivot", railNodeHeightAboveTrainPivot);
    v("maxClimbSlope", maxClimbSlope);
    v("curveChainLength", curveChainLength);
    v("pathNodeReachDistance", pathNodeReachDistance);
    v("isLevelComplete", isLevelComplete);
    v("intersectionClearSafetyMargin", intersectionClearSafetyMargin);
    v("intersectionReleaseDistance", intersectionReleaseDistance);
    v("coinsCollectedThisLevel", coinsCollectedThisLevel);
    v("manualRailConnectionRadius", manualRailConnectionRadius);
}

// Start makes the same three calls again. Making them here too has the data looked up before
// Start, when skins may already be asked for.
void TrainController::Awake() {
    FetchSkinDataFromProjectSettings();
    FetchParticlesDataFromProject();
    FindSpawnPoint();
}

void TrainController::Start() {
    run_->rb = GetComponent<engine::Rigidbody>();
    EnsureCoinNose();
    // Without a body the start ends here: no skins are applied, no wagons gathered and no rail
    // network built.
    if (!run_->rb) {
        engine::Log::Error("[LOCO] No Rigidbody found on '{}': the locomotive is disabled.", gameObject()->Name());
        SetEnabled(false);
        return;
    }
    // Interpolation smooths the drawn motion between physics steps, and speculative continuous
    // detection helps keep a fast train from passing through thin colliders within one step.
    run_->rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    run_->rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousSpeculative);
    SanitizeTuning();

    FetchSkinDataFromProjectSettings();
    FetchParticlesDataFromProject();
    FindSpawnPoint();
    InitializeAllSkins();
    // A pair asked for before the start (the level's forced skins, the spawner's pair) stands; only a train
    // that nobody skinned wears the saved selection.
    if (skins_.requested) {
        ApplySkinsUnremembered(skins_.requestedLocomotive, skins_.requestedWagon);
    } else {
        const int saved = SaveController::SelectedSkin();
        ApplySkinsUnremembered(saved, saved);
    }

    run_->currentSpeed = 0.0f;
    run_->targetSpeed = GameSettingsManager::TopSpeed();
    ClearRailState();

    if (!selectedWagonPrefab && wagonSkinData && !wagonSkinData->wagonSkins.empty()) {
        selectedWagonPrefab = wagonSkinData->wagonSkins.front().wagonPrefab;
    }

    // Overlapping destination points are settled first, so that the network is built from their
    // final state.
    Rails::ResolveOverlappingDestinationPoints(Rails::DefaultOverlapTolerance);
    run_->railNetwork.Build(manualRailConnectionRadius);

    std::vector<engine::Ref<IntersectionManager>> intersections;
    for (IntersectionManager* m : engine::FindObjectsOfType<IntersectionManager>(true)) intersections.emplace_back(m);
    crossing_->SetIntersections(std::move(intersections));

    DiscoverWagons();
    RepositionDiscoveredWagons();
    for (const auto& segment : run_->trainSegments) {
        if (segment) IgnoreCollisionsWithTrain(segment->gameObject());
    }
    CacheUIGameplay();
    WarmUpPhysicsForLevel();
    // Comes after the network, the intersections and the wagons are in place, since it may report
    // a rail contact at once.
    CheckForStartingRailOverlap();
    LogRunState();
}

// Ending the cooldown here keeps an intersection's stoppers from staying off after the train that
// passed them is disabled.
void TrainController::OnDisable() {
    EndIntersectionStopperCooldown();
    if (AudioManager* audio = AudioManager::Instance()) audio->StopTrainMovingSound();
}

// Replaces unusable tuning values in the fields themselves, so later reads get the corrected
// number. NaN and infinity are refused along with values out of range. A turn rate of 0 is
// allowed, while a reference speed or sweep radius of 0 is not.
void TrainController::SanitizeTuning() {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(referenceSpeedForTurnRate)) {
        engine::Log::Warning("[LOCO] '{}': referenceSpeedForTurnRate {} is not above 0; using 10.",
                             gameObject()->Name(), referenceSpeedForTurnRate);
        referenceSpeedForTurnRate = 10.0f;
    }
    if (!std::isfinite(turnDegreesPerSecondAtReferenceSpeed) || turnDegreesPerSecondAtReferenceSpeed < 0.0f) {
        engine::Log::Warning("[LOCO] '{}': turnDegreesPerSecondAtReferenceSpeed {} is not a turn rate; using 900.",
                             gameObject()->Name(), turnDegreesPerSecondAtReferenceSpeed);
        turnDegreesPerSecondAtReferenceSpeed = 900.0f;
    }
    if (!positive(sensorSweepRadius)) {
        engine::Log::Warning("[LOCO] '{}': sensorSweepRadius {} is not above 0; using 0.2.", gameObject()->Name(),
                             sensorSweepRadius);
        sensorSweepRadius = 0.2f;
    }
}

void TrainController::ClearRailState() {
    crossing_->Clear();
    pathChain_->Clear();
    run_->currentStopperRail = nullptr;
    run_->lastActivatedPath = nullptr;
    run_->isWaitingAtStopper = false;
}

// The locomotive first, then each active wagon that follows the car before; a wagon whose chain does not
// lead to the locomotive is not part of the train.
void TrainController::DiscoverWagons() {
    run_->trainSegments.clear();
    run_->trainSegments.emplace_back(transform());
    std::vector<WagonController*> wagons = engine::FindObjectsOfType<WagonController>(false);
    // Each pass looks for the wagon that follows the current last car. If B follows A and A
    // follows the locomotive, the passes add A and then B, whatever order the search returned them
    // in. Of two wagons following the same car, the first found joins and the other is left out.
    for (;;) {
        engine::Transform* tail = run_->trainSegments.back().Get();
        WagonController* next = nullptr;
        for (WagonController* w : wagons) {
            if (w->targetToFollow.Get() == tail) {
                next = w;
                break;
            }
        }
        if (!next) break;
        // A chain that loops back on itself would never end.
        bool already = false;
        for (const auto& s : run_->trainSegments) already = already || s.Get() == next->transform();
        if (already) break;
        run_->trainSegments.emplace_back(next->transform());
    }
}

void TrainController::CheckForStartingRailOverlap() {
    TrainSensor* sensor = sensorFront.Get();
    if (!sensor) return;
    Rails* found = nullptr;
    for (engine::Collider* c : engine::Physics::OverlapSphere(sensor->transform()->Position(), 0.25f)) {
        Rails* r = c->GetComponent<Rails>();
        if (!r) continue;
        // A stopper wins over any other rail: with a plain rail found first and a stopper after
        // it, the stopper is reported. Without one, the first rail found counts.
        if (r->railType == Rails::RailType::Stopper) {
            found = r;
            break;
        }
        if (!found) found = r;
    }
    if (found) HandleFrontContact(found->transform());
}

float TrainController::GetCruiseSpeed() const {
    GameSettingsManager* manager = GameSettingsManager::Instance();
    if (!manager || !manager->gameSettings) {
        engine::Log::Warning(
            "[TrainController] GetCruiseSpeed(): GameSettingsManager or its GameSetting asset is missing right now; "
            "TopSpeed is using its built-in fallback of 10 instead of the configured value.");
    }
    const float top = GameSettingsManager::TopSpeed();
    // With a top speed of 10 and a multiplier of 0.5, the train cruises at 5 while the crossing
    // slows it.
    if (crossing_->SlowsTrain()) return top * intersectionSpeedMultiplier;
    return top;
}

// Stops at once, without braking. The flag is no counter: a second pause does nothing, and one
// resume ends them both.
void TrainController::PauseForGoalCompletionPickup() {
    if (run_->isPausedForGoalPickup) return;
    run_->currentSpeed = 0.0f;
    run_->targetSpeed = 0.0f;
    run_->isPausedForGoalPickup = true;
}

void TrainController::ResumeAfterGoalCompletionPickup() {
    if (!run_->isPausedForGoalPickup) return;
    run_->isPausedForGoalPickup = false;
    // Only the target is set, so the current speed is still 0 here. The target is worked out anew
    // because the crossing may be slowing the train.
    run_->targetSpeed = GetCruiseSpeed();
}

void TrainController::EndIntersectionStopperCooldown() {
    TurnStoppersBackOn(crossing_->EndCooldown(intersectionReleaseDistance));
}

void TrainController::TurnStoppersBackOn(IntersectionManager* intersection) {
    // EndCooldown may hand back no intersection, and then there is nothing to turn on.
    if (!intersection) return;
    intersection->SetStoppersActive(true);
    LogIntersection("Cooldown over: stoppers of '" + intersection->gameObject()->Name() + "' active again");
}

}  // namespace Velmor::Quenderholt
