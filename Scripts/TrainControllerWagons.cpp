// The wagon side of the locomotive: adding wagons behind the last car at measured spacing, placing them
// along the rails, gold wagons from coins, and the wagons pre-placed in the train's template.
#include <cmath>
#include <string>

#include "LevelElement.h"
#include "TrainController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace Velmor::Quenderholt {

namespace {

bool NamedSensor(const engine::GameObject* go) { return go->Name().find("Sensor") != std::string::npos; }

// The false argument leaves out colliders on inactive objects.
std::vector<engine::Collider*> ActiveColliders(engine::GameObject* root) {
    return root->GetComponentsInChildren<engine::Collider>(false);
}

}  // namespace

void TrainController::AddNewWagon(bool isGoldRail) { AddNewWagons(1, isGoldRail); }

void TrainController::AddNewWagons(int count, bool isGoldRail) {
    // Needs at least one car in the list, because new wagons are measured from the last one.
    if (count < 1 || run_->trainSegments.empty()) return;
    engine::GameObject* prefab = ResolveWagonPrefab(isGoldRail);
    if (!prefab) return;
    engine::Transform* last = run_->trainSegments.back().Get();
    if (!last) return;

    const float lastLength = GetSegmentMeasuredLength(last);
    const float newLength = GetOrMeasurePrefabLength(prefab, wagonSpacing);
    // Distances run from centre to centre: the gap plus half of each car. With a gap of 0.5, a
    // last car of 4 and new wagons of 3, the first sits 4 behind and the pitch is 3.5, so three
    // wagons land at 4, 7.5 and 11.
    const float first = wagonCouplingGap + lastLength * 0.5f + newLength * 0.5f;
    const float pitch = newLength + wagonCouplingGap;

    engine::Ref<engine::Transform> lastRef(last);
    engine::Transform* leader = last;
    for (int i = 0; i < count; ++i) {
        engine::Vector3 position;
        engine::Quaternion rotation;
        // Each new wagon is placed by its total distance from the old last car, not from the wagon
        // just made, so placement errors do not add up along the row.
        ResolvePositionAlongRail(lastRef.Get(), first + pitch * static_cast<float>(i), position, rotation);
        engine::GameObject* wagon = engine::Instantiate(prefab, position, rotation);
        wagon->SetTag("Train");
        // Wagons become siblings of the locomotive, not its children, so its movement does not
        // drag them along. The true argument keeps the world pose just worked out.
        if (engine::Transform* parent = transform()->Parent()) wagon->transform()->SetParent(parent, true);
        // Called before the wagon joins trainSegments, so it is paired with the cars ahead of it.
        // The next wagon in the loop then finds this one in the list.
        IgnoreCollisionsWithTrain(wagon);

        WagonController* follower = wagon->GetOrAddComponent<WagonController>();
        follower->targetToFollow = leader;
        follower->locomotiveReference = transform();
        // The first wagon follows a car that may have another length, so it uses the first
        // distance; the others follow a wagon of their own kind at the regular pitch.
        follower->followSpacing = i == 0 ? first : pitch;
        follower->measuredLength = newLength;
        follower->InitHistory(position, rotation, leader->Position(), leader->Rotation());

        run_->trainSegments.emplace_back(wagon->transform());
        leader = wagon->transform();
    }
}

void TrainController::OnCoinCollected(int coinsPerWagon, int amount) {
    if (coinsPerWagon <= 0 || amount <= 0) return;
    const int before = coinsCollectedThisLevel;
    const int after = before + amount;
    coinsCollectedThisLevel = after;
    // Counts how many multiples of coinsPerWagon this pickup crosses. With 10 per wagon, going
    // from 8 to 23 gives 2 - 0 = 2 wagons, and the 3 coins left over count towards the next one.
    const int wagons = after / coinsPerWagon - before / coinsPerWagon;
    if (wagons >= 1) AddNewWagons(wagons, true);
}

engine::GameObject* TrainController::ResolveWagonPrefab(bool isGoldRail) {
    engine::GameObject* prefab = selectedWagonPrefab.Get();
    if (isGoldRail && wagonSkinData) {
        // The gold template is drawn at random once and then kept, so gold wagons added later
        // match the first.
        if (!run_->sessionGoldWagonPrefab) {
            std::vector<engine::GameObject*> candidates;
            for (const WagonSkinEntry& entry : wagonSkinData->wagonSkins) {
                if (entry.isGoldRailWagon && entry.wagonPrefab) candidates.push_back(entry.wagonPrefab.Get());
            }
            if (!candidates.empty()) {
                run_->sessionGoldWagonPrefab = candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
            }
        }
        // If no skin is marked as gold, the normally selected wagon is used for gold as well.
        if (run_->sessionGoldWagonPrefab) prefab = run_->sessionGoldWagonPrefab.Get();
    }
    // Last resort when nothing is selected: the first wagon skin in the list. Its prefab may be
    // missing too, so the result is checked again below.
    if (!prefab && wagonSkinData && !wagonSkinData->wagonSkins.empty()) prefab = wagonSkinData->wagonSkins.front().wagonPrefab.Get();
    if (!prefab) {
        engine::Log::Warning("[LOCO] '{}' has no wagon template to add a wagon from (no selected wagon skin).",
                             gameObject()->Name());
    }
    return prefab;
}

float TrainController::UsableLength(float value, float fallback, std::string_view what) {
    return spacing_->Usable(value, fallback, what, gameObject()->Name());
}

float TrainController::GetSegmentMeasuredLength(engine::Transform* segment) {
    if (segment == transform()) return spacing_->LocomotiveLength(gameObject(), locomotiveSpacing);
    WagonController* wagon = segment ? segment->GetComponent<WagonController>() : nullptr;
    if (!wagon) return UsableLength(wagonSpacing, 1.0f, "wagonSpacing");
    // A negative length means not measured yet. The result is stored on the wagon, so measuring
    // happens once per wagon.
    if (wagon->measuredLength < 0.0f) wagon->measuredLength = CarSpacing::MeasureLength(wagon->gameObject(), wagonSpacing);
    // The fallbacks are nested: an unusable measured length gives way to wagonSpacing, and an
    // unusable wagonSpacing to 1.
    return UsableLength(wagon->measuredLength, UsableLength(wagonSpacing, 1.0f, "wagonSpacing"), "measuredLength");
}

float TrainController::GetOrMeasurePrefabLength(engine::GameObject* prefab, float fallbackLength) {
    if (!prefab) return UsableLength(fallbackLength, 1.0f, "wagonSpacing");
    // Lengths are remembered per prefab, so the cost of creating a probe is paid the first time a
    // template is used.
    if (const float* known = spacing_->PrefabLength(prefab)) return *known;
    engine::GameObject* probe = engine::Instantiate(prefab, engine::Vector3(0.0f), engine::Math::Identity());
    // The probe is measured and gone before anything of it runs a frame.
    const float length = UsableLength(CarSpacing::MeasureLength(probe, fallbackLength), 1.0f, "wagonSpacing");
    engine::DestroyImmediate(probe);
    spacing_->RememberPrefabLength(prefab, length);
    return length;
}

void TrainController::ResolvePositionAlongRail(engine::Transform* referenceSegment, float distance,
                                               engine::Vector3& position, engine::Quaternion& rotation) {
    // NaN and infinity become 0, and so do negative distances, so the position is never ahead of
    // the reference car.
    distance = std::isfinite(distance) ? std::max(distance, 0.0f) : 0.0f;
    // Without a reference car the locomotive's own pose is returned and the distance is ignored.
    if (!referenceSegment) {
        position = transform()->Position();
        rotation = transform()->Rotation();
        return;
    }
    // The recorded path is preferred because it is the way the train really came. If there is
    // none, the rail network is asked, and after that a straight line backwards is used.
    const std::vector<HistoryPoint>* path = CarSpacing::HistoryOf(referenceSegment, transform(), run_->locomotiveHistory);
    if (!path || path->empty()) {
        const engine::Vector3 p = referenceSegment->Position();
        const engine::Vector3 f = referenceSegment->Forward();
        if (run_->railNetwork.TryGetPositionBehind(p, f, distance, position, rotation)) return;
        position = p - f * distance;
        rotation = referenceSegment->Rotation();
        return;
    }
    const WagonController::PathPose pose = WagonController::PoseBehindOnPath(*path, distance);
    if (pose.found) {
        position = pose.position;
        rotation = pose.rotation;
        return;
    }
    // The recorded path is used up: go on from its oldest point, along the direction travelled there.
    const HistoryPoint& oldest = path->front();
    // If 10 is asked for and the record covers 6, walked is 6 and the last 4 are looked up beyond
    // the oldest point.
    const float remaining = std::max(distance - pose.walked, 0.0f);
    engine::Vector3 heading = referenceSegment->Forward();
    // The front of the list is the oldest point, so the step from it to the next one gives the
    // direction of travel at that time. Points closer than 0.5 are too near to give a reliable
    // direction, and the car's own forward is used.
    if (path->size() >= 2 && glm::length((*path)[1].position - oldest.position) >= 0.5f) {
        heading = (*path)[1].position - oldest.position;
    }
    if (run_->railNetwork.TryGetPositionBehind(oldest.position, heading, remaining, position, rotation)) return;
    const float length = glm::length(heading);
    // The heading is normalised here because it may be a raw difference between two points. If it
    // is almost zero, the car is put on the oldest point itself instead of dividing by zero.
    position = oldest.position - (length > 1e-5f ? heading / length : engine::Vector3(0.0f)) * remaining;
    rotation = oldest.rotation;
}

void TrainController::IgnoreCollisionsWithTrain(engine::GameObject* newWagon) {
    if (!newWagon) return;
    std::vector<engine::Collider*> own = ActiveColliders(newWagon);
    for (const auto& segment : run_->trainSegments) {
        if (!segment) continue;
        for (engine::Collider* b : ActiveColliders(segment->gameObject())) {
            // Sensors are left out on both sides, so they still detect other cars while the solid
            // bodies of coupled cars no longer push each other.
            if (NamedSensor(b->gameObject())) continue;
            for (engine::Collider* a : own) {
                // The a != b test covers a wagon that is already in the list, where both loops
                // would meet the same collider.
                if (a != b && !NamedSensor(a->gameObject())) engine::Physics::IgnoreCollision(a, b);
            }
        }
    }
}

void TrainController::RepositionDiscoveredWagons() {
    if (run_->trainSegments.size() < 2) return;
    engine::Transform* leader = transform();
    // Starts at 1 because index 0 is taken to be the locomotive, which stays where it is. The
    // order matters: each car is placed from the one ahead, which must already have its final
    // pose.
    for (size_t i = 1; i < run_->trainSegments.size(); ++i) {
        engine::Transform* car = run_->trainSegments[i].Get();
        if (!car) continue;
        if (WagonController* wagon = car->GetComponent<WagonController>()) {
            const float d = wagonCouplingGap + GetSegmentMeasuredLength(leader) * 0.5f + GetSegmentMeasuredLength(car) * 0.5f;
            engine::Vector3 position;
            engine::Quaternion rotation;
            ResolvePositionAlongRail(leader, d, position, rotation);
            car->SetPositionAndRotation(position, rotation);
            // The follower gets the same distance that was used to place it, so it does not close
            // up or drop back when the train sets off.
            wagon->followSpacing = d;
            wagon->InitHistory(position, rotation, leader->Position(), leader->Rotation());
        }
        // Moves on for a live car without a WagonController too. A destroyed car is skipped above,
        // so the next one couples to the last live car.
        leader = car;
    }
}

void TrainController::WarmUpPhysicsForLevel() {
    // Pushes transform changes into physics first, so the bounds read below match where the rails
    // now stand.
    engine::Physics::SyncTransforms();
    for (Rails* r : engine::FindObjectsOfType<Rails>(true)) {
        engine::Collider* c = r->GetComponent<engine::Collider>();
        // Inactive rails are returned by the search as well, so they are sorted out here together
        // with rails that have no collider.
        if (!c || !c->gameObject()->ActiveInHierarchy()) continue;
        // One overlap query is made over each rail's own box. Its result is dropped: running the
        // query before play is the whole purpose.
        const engine::Bounds b = c->Bounds();
        (void)engine::Physics::OverlapBox(b.center, b.extents);
    }
    engine::Physics::SyncTransforms();
}

}  // namespace Velmor::Quenderholt
