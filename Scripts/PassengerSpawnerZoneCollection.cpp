// The zone's frame: the moving locomotive passing beside a pickup side triggers it; the side's waiting
// passengers then leave in small batches, fly in an arc to the train while shrinking, and each arrival counts
// towards the goal, bounces the train and, every few deliveries over all zones, adds a wagon.
#include <algorithm>
#include <cmath>

#include "GameObjectPool.h"
#include "HapticManager.h"
#include "LevelManager.h"
#include "PassengerSpawnerZone.h"
#include "Rails.h"
#include "TrainController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

namespace {
constexpr float kDetectorRadiusFactor = 1.5f;
// The gap is measured per zone, through lastDeliveryTime, so two zones delivering in the same
// frame can each play a vibration.
constexpr float kMinDeliveryVibrationGap = 0.05f;
constexpr float kFacingSqrDistance = 0.01f;
constexpr float kDeliveredScale = 0.01f;

// Shared by all zones, so the warning is logged once and not again at later deliveries.
bool warnedAboutPerWagon = false;

constexpr PassengerSpawnerZone::PickupSide kSides[] = {
    PassengerSpawnerZone::PickupSide::Left, PassengerSpawnerZone::PickupSide::Right,
    PassengerSpawnerZone::PickupSide::Top, PassengerSpawnerZone::PickupSide::Bottom};

// A flight bound for a crashed train can no longer be delivered: nothing counts after a crash, and the
// passenger goes back to wait on its side, where a continue finds it again.
bool IsBoundForCrashedTrain(const engine::Transform* car) {
    // CheckSideTrigger and TryLaunchCollectionForSide both hand out the locomotive's own
    // transform, which is why the controller can be looked up on the target itself.
    const TrainController* train = car->GetComponent<TrainController>();
    return train && train->IsCrashed();
}
}  // namespace

// Order matters: a side triggered in this frame can launch in it too, and the passengers it
// launches already take their first flight step. Movement runs even when the run is over, so
// waiting passengers keep wandering and flights towards a crashed train are sent back.
void PassengerSpawnerZone::Update() {
    if (!hasConfig_) return;
    if (collectionCooldown > 0.0f) collectionCooldown -= engine::Time::deltaTime();
    const bool runOver = IsRunOver();
    if (!isGoldRailLevel && !runOver) {
        for (PickupSide side : kSides) CheckSideTrigger(side);
    }
    // The cooldown is tested once for all sides, so with a batch of 3 and two triggered sides, up
    // to 6 passengers leave in the same frame.
    if (collectionCooldown <= 0.0f && !runOver) {
        for (PickupSide side : kSides) TryLaunchCollectionForSide(side);
    }
    HandlePassengerMovement();
}

TrainController* PassengerSpawnerZone::Locomotive() {
    if (!trainLocomotive) trainLocomotive = engine::FindObjectOfType<TrainController>();
    return trainLocomotive.Get();
}

// Uses the cached reference without searching for a locomotive; with none known the run counts as
// still going.
bool PassengerSpawnerZone::IsRunOver() {
    const TrainController* train = trainLocomotive.Get();
    return train && (train->IsCrashed() || train->HasWon());
}

// --- side triggers and batches ---------------------------------------------------------------------------

void PassengerSpawnerZone::CheckSideTrigger(PickupSide side) {
    const size_t s = Index(side);
    if (sideTriggered[s] || !sideEligible[s]) return;
    engine::Transform* car = FindTrainSegmentInBand(side);
    if (!car) return;
    // The trigger latches: the early return above then skips the side, so the pause below is not
    // requested again on later frames.
    sideTriggered[s] = true;
    triggeredCarForSide[s] = car;

    TrainController* train = trainLocomotive.Get();
    LevelManager* manager = LevelManager::Instance();
    if (!train || !manager) return;
    const int waiting = static_cast<int>(std::count_if(activePassengers.begin(), activePassengers.end(), [&](const ActivePassenger& ap) {
        return ap.instance && !ap.isCollected && ap.assignedSide == side;
    }));
    // A goal already met is not waited for: the victory is under way, or the goal can never be counted.
    const int remaining = manager->RemainingPassengersNeeded();
    // The train is held only when this side alone can complete the goal. With 5 still needed, 6
    // waiting passengers pause it and 4 do not; passengers already in flight are not in the
    // waiting count.
    if (waiting > 0 && remaining > 0 && waiting >= remaining) train->PauseForGoalCompletionPickup();
}

// Only the locomotive's position is tested, not that of its wagons. The result is null until the
// train has started moving, and for a side without rails.
engine::Transform* PassengerSpawnerZone::FindTrainSegmentInBand(PickupSide side) {
    TrainController* train = Locomotive();
    if (!train || !train->HasStartedMoving()) return nullptr;
    const auto& rails = sideRails[Index(side)];
    if (rails.empty()) return nullptr;
    const float tile = TileSize();
    // The detector size counts in tiles and never falls below one: with a tile of 1, a size of 2
    // gives a radius of 3, while a size of 0 still gives 1.5.
    const float radius = std::max(tile, tile * static_cast<float>(currentConfig_.gridSizedDetector)) * kDetectorRadiusFactor;
    const engine::Vector3 at = train->transform()->Position();
    for (const auto& rail : rails) {
        if (rail && glm::distance(at, rail->DestinationPoint()) <= radius) return train->transform();
    }
    return nullptr;
}

void PassengerSpawnerZone::TryLaunchCollectionForSide(PickupSide side) {
    const size_t s = Index(side);
    if (!sideTriggered[s]) return;
    engine::Transform* car = triggeredCarForSide[s].Get();
    // The transform stored at the trigger may be gone by now; the cached locomotive then takes its
    // place, and without one the side stays triggered and tries again.
    if (!car) {
        TrainController* train = trainLocomotive.Get();
        if (!train) return;
        car = train->transform();
    }
    const int batch = BatchSize(currentConfig_);
    int launched = 0;
    for (ActivePassenger& ap : activePassengers) {
        if (launched >= batch) break;
        if (ap.isCollected || !ap.instance || ap.assignedSide != side) continue;
        ap.collectionTargetCar = car;
        ap.isCollected = true;
        ap.hopPhase = 0.0f;
        engine::Transform* t = ap.instance->transform();
        // The passenger may be in mid-hop, so it is put back on the ground at full size, matching
        // the start point the flight is measured from.
        t->SetLocalScale(ap.baseScale);
        t->SetPosition(ap.groundPos);
        ap.collectionProgress = 0.0f;
        ap.collectionStartPos = ap.groundPos;
        ++launched;
    }
    // A triggered side with nobody left to send must not restart the cooldown, or it would keep
    // delaying the other sides.
    if (launched > 0) collectionCooldown = currentConfig_.collectionStaggerDelay;
}

// --- flights and delivery --------------------------------------------------------------------------------

void PassengerSpawnerZone::HandlePassengerMovement() {
    const float dt = engine::Time::deltaTime();
    // Runs from back to front, so erasing an entry shifts only entries already handled. After
    // erase() the reference ap no longer denotes this passenger and must not be used.
    for (int i = static_cast<int>(activePassengers.size()) - 1; i >= 0; --i) {
        ActivePassenger& ap = activePassengers[static_cast<size_t>(i)];
        const auto erase = [&] { activePassengers.erase(activePassengers.begin() + i); };
        if (!ap.instance) {
            erase();
            continue;
        }
        if (!ap.isCollected) {
            ExecutePassengerWander(ap);
            continue;
        }
        engine::Transform* car = ap.collectionTargetCar.Get();
        if (car && IsBoundForCrashedTrain(car)) {
            ReturnToWaiting(ap);
            continue;
        }
        if (!car) {
            // The passenger's target has vanished, so it goes back to the pool uncounted. It is
            // erased before the pause check, which would otherwise still see it in the list.
            GameObjectPool::Release(ap.instance.Get());
            erase();
            ReleaseGoalPauseIfNothingArrives();
            continue;
        }
        if (StepFlight(ap, dt)) {
            // The instance is released while the entry still holds it, and the entry is erased
            // before the delivery is counted. The car pointer was read beforehand and so outlives
            // the erased entry.
            GameObjectPool::Release(ap.instance.Get());
            erase();
            PassengerSuccessfullyDelivered(car);
        }
    }
}

// A flight moves only the transform and leaves groundPos alone, so groundPos is still the take-off
// point. The side's trigger is left as it is.
void PassengerSpawnerZone::ReturnToWaiting(ActivePassenger& ap) {
    ap.isCollected = false;
    ap.collectionTargetCar = nullptr;
    ap.collectionProgress = 0.0f;
    ap.isMoving = false;
    ap.wanderWaitTimer = engine::Random::Range(currentConfig_.minWaitTime, currentConfig_.maxWaitTime);
    engine::Transform* t = ap.instance->transform();
    t->SetPosition(ap.groundPos);
    t->SetLocalScale(ap.baseScale);
}

// The target is read anew at each step, so the flight follows a moving train from a fixed start.
// At a collectionSpeed of 2, progress reaches 1 after half a second; the arc is highest at
// progress 0.5.
bool PassengerSpawnerZone::StepFlight(ActivePassenger& ap, float dt) {
    engine::Transform* t = ap.instance->transform();
    const engine::Vector3 target = ap.collectionTargetCar->Position();
    ap.collectionProgress += dt * currentConfig_.collectionSpeed;
    const float k = std::clamp(ap.collectionProgress, 0.0f, 1.0f);
    engine::Vector3 position = engine::Math::LerpUnclamped(ap.collectionStartPos, target, k);
    position.y += std::sin(ap.collectionProgress * engine::Math::Pi) * currentConfig_.arcHeight;
    t->SetPosition(position);
    // Within 0.1 units of the target the direction is too short to be useful, so the last rotation
    // is kept.
    if (engine::Math::SqrMagnitude(target - position) > kFacingSqrDistance)
        t->SetRotation(engine::Math::LookRotation(target - position, engine::kUp));
    t->SetLocalScale(engine::Math::MoveTowards(t->LocalScale(), engine::Vector3(0.0f), currentConfig_.shrinkSpeed * dt));
    // Shrinking can end the flight before progress reaches 1, so a high shrinkSpeed also shortens
    // the trip.
    return ap.collectionProgress >= 1.0f || t->LocalScale().x <= kDeliveredScale;
}

void PassengerSpawnerZone::PassengerSuccessfullyDelivered(engine::Transform* targetCar) {
    ++globalPassengersDeliveredCount_;
    const float now = engine::Time::time();
    if (now - lastDeliveryTime >= kMinDeliveryVibrationGap) {
        lastDeliveryTime = now;
        HapticManager::PlayLight();
    }

    int perWagon = 1;
    LevelManager* manager = LevelManager::Instance();
    if (manager) {
        // Must come before the pause check below, which reads how many passengers the goal still
        // needs.
        manager->AddPassenger();
        perWagon = manager->passengersPerWagon;
        if (perWagon < 1 && !std::exchange(warnedAboutPerWagon, true)) {
            engine::Log::Warning("[PassengerSpawnerZone] passengersPerWagon is {}; a wagon is added at every delivery.", perWagon);
        }
    }
    TrainController* train = trainLocomotive.Get();
    if (train && targetCar) train->TriggerCarBounce(targetCar);
    ReleaseGoalPauseIfNothingArrives();

    // The count spans all zones: with 5 per wagon, the 5th and 10th deliveries add one, whichever
    // zones they came from. The lower limit of 1 prevents a division by zero.
    if (globalPassengersDeliveredCount_ % std::max(1, perWagon) == 0) {
        if (TrainController* loco = Locomotive()) loco->AddNewWagon(false);
    }
}

// Waiting passengers on a triggered side count as well, since a later batch will pick them up;
// those on an untriggered side do not.
bool PassengerSpawnerZone::HasPassengersOnTheirWay() const {
    return std::any_of(activePassengers.begin(), activePassengers.end(), [&](const ActivePassenger& ap) {
        if (!ap.instance) return false;
        if (ap.isCollected) return ap.collectionProgress < 1.0f;
        return sideTriggered[Index(ap.assignedSide)];
    });
}

void PassengerSpawnerZone::ReleaseGoalPauseIfNothingArrives() {
    TrainController* train = trainLocomotive.Get();
    LevelManager* manager = LevelManager::Instance();
    if (!train || !manager || IsRunOver()) return;
    if (manager->RemainingPassengersNeeded() > 0 && !HasPassengersOnTheirWay()) train->ResumeAfterGoalCompletionPickup();
}

}  // namespace Velmor::Quenderholt
