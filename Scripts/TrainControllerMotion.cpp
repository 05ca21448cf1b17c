// The locomotive's physics step: speed ramp, path-chain advance, steering, the front sensor's sweep, the
// recorded path and the intersection cooldown.
#include <algorithm>
#include <cmath>

#include "GameSettingsManager.h"
#include "TrainController.h"
#include "TrainSensor.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Velmor::Quenderholt {

namespace {

// Height is ignored, so a path node above or below the train's pivot still counts as reached:
// offsets of 3 in x, 5 in y and 4 in z give 5.
float FlatDistance(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Very short vectors return zero instead of being divided by their length, which keeps NaN out of
// the rotation built from the result.
engine::Vector3 NormalizedOrZero(const engine::Vector3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : engine::Vector3(0.0f);
}

// The walk starts at t itself, so an object counts as being under itself. A null t gives false.
bool IsUnder(const engine::Transform* t, const engine::Transform* ancestor) {
    for (; t; t = t->Parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

}  // namespace

// The order matters: the speed is updated first because the later steps multiply by it, and the
// path chain picks its node before steering reads the target. Once the level is complete or the
// train has crashed, nothing here runs, so whoever sets those flags must also stop the body.
void TrainController::FixedUpdate() {
    if (isLevelComplete || isCrashed) return;
    if (isWaitingAtStopper || isPausedForGoalPickup) {
        StopBody();
        // Keeps the sweep's start at the sensor while the train is held, so the first sweep after
        // release covers only new movement.
        SyncSensorSweepPosition();
        return;
    }
    SpeedControlEngine();
    AdvancePathChain();
    if (engine::Transform* target = steeringTarget.Get()) MoveTowards(target->Position() - transform()->Position());
    CatchUpSensorDetection();
    RecordLocomotiveHistory();
    UpdateIntersectionStopperCooldown();
    // This adds up commanded speed times step, not the measured displacement of the body.
    odometer_ += currentSpeed * engine::Time::fixedDeltaTime();
}

void TrainController::StopBody() {
    if (engine::Rigidbody* body = rb.Get()) {
        body->SetVelocity(engine::Vector3(0.0f));
        body->SetAngularVelocity(engine::Vector3(0.0f));
    }
}

void TrainController::SpeedControlEngine() {
    const float larger = std::max(std::fabs(currentSpeed), std::fabs(targetSpeed));
    // The tolerance is relative: at speed 10 it is 0.00001. The fixed floor covers the case where
    // both speeds are zero, since 0 < 0 would be false.
    if (std::fabs(currentSpeed - targetSpeed) < std::max(1e-6f * larger, 1e-12f)) return;
    // The increment is speed gained or lost per second. With 5 and a 0.02 s step the speed changes
    // by 0.1 at most, and it stops at the target without overshooting.
    currentSpeed = engine::Math::MoveTowards(currentSpeed, targetSpeed,
                                             GameSettingsManager::AccelerationIncrement() * engine::Time::fixedDeltaTime());
}

void TrainController::AdvancePathChain() {
    if (!IsFollowingPathChain()) return;
    // The reach grows with speed so that a node cannot be jumped between two steps. At speed 20
    // and a 0.02 s step the train covers 0.4, and the reach is at least 0.6.
    const float reach = std::max(pathNodeReachDistance, currentSpeed * engine::Time::fixedDeltaTime() * 1.5f);
    const engine::Vector3 p = transform()->Position();
    const int count = static_cast<int>(pathChainNodes.size());
    // Several close nodes can be passed in one step. The loop stops at the first node still out of
    // reach, so nodes are taken strictly in order.
    while (IsFollowingPathChain()) {
        engine::Transform* node = pathChainNodes[static_cast<size_t>(pathChainNext)].Get();
        // A node destroyed under the train counts as passed.
        if (node) {
            const engine::Vector3 n = node->Position();
            if (FlatDistance(n, p) > reach) break;
            if (logIntersectionDecisions) {
                LogIntersection(fmt::format("Path node {}/{} reached at ({:.2f},{:.2f}), train at ({:.2f},{:.2f}), speed {:.1f}",
                                            pathChainNext + 1, count, n.x, n.z, p.x, p.z, currentSpeed));
            }
        }
        ++pathChainNext;
    }
    if (IsFollowingPathChain()) {
        steeringTarget = pathChainNodes[static_cast<size_t>(pathChainNext)];
        return;
    }
    // Must be read before the list is moved away below. The last node stays the target unless the
    // rail choice at the end replaces it.
    steeringTarget = pathChainNodes.back();
    // The nodes move to a local list so that the member is already empty when the next rail is
    // picked, while that choice can still look at the finished turn.
    std::vector<engine::Ref<engine::Transform>> finished = std::move(pathChainNodes);
    pathChainNodes.clear();
    // The sweep still reaches the last nodes of the turn: they are behind the train now, not a new target.
    for (const auto& node : finished) {
        if (node) RememberContact(node.Get(), false);
    }
    pathChainNext = 0;
    LogIntersection("Path chain complete, handing steering to the next rail");
    PickRailAfterPathChain(finished);
}

// Turns the train towards the target at a limited rate and drives it along its new nose direction,
// so it follows an arc and not the straight line to the target. Only the direction's flat length
// decides whether the heading is renewed.
void TrainController::MoveTowards(const engine::Vector3& direction) {
    const float d = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // Close to the target the direction is too short to be reliable, so the last heading and slope
    // are kept and the train rolls straight on.
    if (d > waypointReachedDistance && d > 1e-5f) {
        const engine::Vector3 n(direction.x / d, 0.0f, direction.z / d);
        engine::Vector3 forward = transform()->Forward();
        forward.y = 0.0f;
        // A nose pointing almost straight up or down has no usable flat direction, so the last
        // heading stands in for it.
        const engine::Vector3 c =
            forward.x * forward.x + forward.z * forward.z > 1e-4f ? glm::normalize(forward) : lastHeading;
        // A dot product of -0.9 is about 154 degrees. A target almost straight behind is ignored,
        // so the train does not turn round for a node it has just passed.
        if (glm::dot(n, c) > -0.9f) {
            lastHeading = n;
            // Slope is rise over flat distance, after taking off the height at which nodes sit
            // above the pivot. With a rise of 1.5, a node height of 0.5 and a distance of 4 it is
            // 0.25, then limited to the steepest climb allowed.
            lastSlope = std::clamp((direction.y - railNodeHeightAboveTrainPivot) / d, -maxClimbSlope, maxClimbSlope);
        }
    }
    const engine::Vector3 aim = NormalizedOrZero(lastHeading + engine::Vector3(0.0f, 1.0f, 0.0f) * lastSlope);
    const engine::Quaternion target = engine::Math::LookRotation(aim, engine::kUp);

    const float step = engine::Time::fixedDeltaTime();
    // The turn rate scales with speed, which keeps the turning radius about the same at any speed
    // above 1. With 180 degrees per second at reference speed 10, a train at 20 may turn 7.2
    // degrees in a 0.02 s step. Below speed 1 the rate stays at that of speed 1.
    const float maxDegrees = turnDegreesPerSecondAtReferenceSpeed * std::max(currentSpeed, 1.0f) / referenceSpeedForTurnRate * step;
    const engine::Quaternion from = rb ? rb->Rotation() : transform()->Rotation();
    // A quaternion and its negative describe the same rotation, hence the absolute value. The cap
    // at 1 keeps rounding from pushing acos out of its range.
    const float dot = std::min(std::fabs(glm::dot(from, target)), 1.0f);
    const float angle = dot > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(dot) * engine::Math::Rad2Deg;
    // The fraction is the allowed turn over the needed one: 7.2 of 30 degrees gives 0.24. The
    // unclamped slerp relies on the min to avoid overshooting, and the zero case avoids a division
    // by zero.
    const engine::Quaternion next =
        angle == 0.0f ? target : engine::Math::SlerpUnclamped(from, target, std::min(1.0f, maxDegrees / angle));

    if (engine::Rigidbody* body = rb.Get()) {
        body->MoveRotation(next);
        // Velocity follows the limited rotation, not the target, and includes the slope. It
        // replaces the body's whole velocity, vertical part included.
        body->SetVelocity(next * engine::kForward * currentSpeed);
    } else {
        transform()->SetRotation(next);
    }
}

// Sweeps a sphere from the sensor's previous position to its present one, so triggers that lie
// between two physics steps are still reported. The first call has no previous position and only
// stores one.
void TrainController::CatchUpSensorDetection() {
    TrainSensor* sensor = sensorFront.Get();
    if (!sensor) return;
    const engine::Vector3 p = sensor->transform()->Position();
    if (hasSensorFrontHistory) {
        const engine::Vector3 v = p - lastSensorFrontWorldPos;
        const float travelled = glm::length(v);
        if (travelled > 1e-4f) {
            // While a curve lock is counting down, the sphere is twice as wide.
            const float radius = curveLockRemainingCount > 0 ? sensorSweepRadius * 2.0f : sensorSweepRadius;
            // Results come nearest along the sweep first.
            std::vector<engine::RaycastHit> hits = engine::Physics::SphereCastAll(
                lastSensorFrontWorldPos, radius, v / travelled, travelled, engine::Physics::DefaultRaycastLayers);
            // Handles: a contact may switch pieces off or start a crash that removes objects.
            std::vector<std::pair<engine::Ref<engine::Collider>, engine::Ref<engine::Transform>>> handles;
            handles.reserve(hits.size());
            for (const engine::RaycastHit& hit : hits) handles.emplace_back(hit.collider, hit.transform());
            for (const auto& [colliderRef, hitTransform] : handles) {
                engine::Collider* collider = colliderRef.Get();
                if (!collider || !collider->IsTrigger()) continue;
                if (IsUnder(collider->transform(), transform())) continue;
                engine::Transform* t = hitTransform.Get();
                // The target is read again for each hit because an earlier contact in this loop
                // may have changed it. The piece being steered to is not reported again.
                if (!t || t == steeringTarget.Get()) continue;
                if (!collider->GetComponent<Rails>() && !collider->gameObject()->CompareTag("Train")) continue;
                OnFrontSensorEnter(t);
            }
        }
    }
    // Stores the position read before the contacts were handled, so the next sweep begins exactly
    // where this one ended.
    lastSensorFrontWorldPos = p;
    hasSensorFrontHistory = true;
}

void TrainController::SyncSensorSweepPosition() {
    TrainSensor* sensor = sensorFront.Get();
    if (!sensor) return;
    lastSensorFrontWorldPos = sensor->transform()->Position();
    hasSensorFrontHistory = true;
}

// FixedUpdate returns before this while the train is held, so a stop does not fill the history
// with identical poses.
void TrainController::RecordLocomotiveHistory() {
    WagonController::RecordAndTrim(locomotiveHistory, transform()->Position(), transform()->Rotation());
}

// Both countdowns are measured in distance, so a train standing still does not use them up. With
// 0.5 left, speed 10 and a 0.02 s step, each step takes 0.2 and the third one ends the countdown.
// While a cooldown target is set, the release countdown below waits.
void TrainController::UpdateIntersectionStopperCooldown() {
    const float travel = currentSpeed * engine::Time::fixedDeltaTime();
    if (intersectionCooldownTarget) {
        intersectionClearDistanceRemaining -= travel;
        if (intersectionClearDistanceRemaining <= 0.0f) EndIntersectionStopperCooldown();
        return;
    }
    // Zero or less means that no release is pending, so the release happens only on the step that
    // crosses zero.
    if (activeIntersection && intersectionReleaseRemaining > 0.0f) {
        intersectionReleaseRemaining -= travel;
        if (intersectionReleaseRemaining <= 0.0f) ReleaseActiveIntersection();
    }
}

// Applies the rotation in full, without the turn limit of MoveTowards.
void TrainController::SetBodyRotation(const engine::Quaternion& rotation) {
    if (engine::Rigidbody* body = rb.Get()) {
        body->MoveRotation(rotation);
    } else {
        transform()->SetRotation(rotation);
    }
}

}  // namespace Velmor::Quenderholt
