// The locomotive's physics step: speed ramp, path-chain advance, steering, the front sensor's sweep, the
// recorded path and the intersection cooldown.
#include <algorithm>
#include <cmath>
#include <optional>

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

// Climbs from t through its parents until it meets the ancestor or runs out of parents. A
// transform counts as being under itself, and a null t gives false.
bool IsUnder(const engine::Transform* t, const engine::Transform* ancestor) {
    for (; t; t = t->Parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

}  // namespace

void TrainController::FixedUpdate() {
    // Once the train has crashed or the level is complete, nothing below runs: no steering, no
    // history and no cooldown. The code that sets either flag must therefore stop the body itself.
    if (isLevelComplete || run_->isCrashed) return;
    if (run_->isWaitingAtStopper || run_->isPausedForGoalPickup) {
        // While the train is held, the velocity is zeroed in each physics step, but currentSpeed
        // is left as it is. The sweep start is moved to the sensor's present position, so the next
        // sweep begins from where the train stands.
        StopBody();
        SyncSensorSweepPosition();
        return;
    }
    // The speed is settled first because the node reach, the turn limit, the body velocity and the
    // distances travelled are all worked out from it. The path chain comes before the steering
    // because it may replace steeringTarget, which the next line reads.
    SpeedControlEngine();
    AdvancePathChain();
    // The full offset to the target is passed on, not a unit vector. Without a target MoveTowards
    // is not called, so the body keeps the velocity it already has.
    if (engine::Transform* target = run_->steeringTarget.Get()) MoveTowards(target->Position() - transform()->Position());
    CatchUpSensorDetection();
    RecordLocomotiveHistory();
    UpdateIntersectionStopperCooldown();
    contacts_->Travel(run_->currentSpeed * engine::Time::fixedDeltaTime());
}

void TrainController::StopBody() {
    if (engine::Rigidbody* body = run_->rb.Get()) {
        body->SetVelocity(engine::Vector3(0.0f));
        body->SetAngularVelocity(engine::Vector3(0.0f));
    }
}

void TrainController::SpeedControlEngine() {
    const float larger = std::max(std::fabs(run_->currentSpeed), std::fabs(run_->targetSpeed));
    // The tolerance grows with the speeds compared: around speed 10 it is 1e-5, and near zero it
    // falls to the floor of 1e-12. Inside it the ramp has nothing left to do.
    if (std::fabs(run_->currentSpeed - run_->targetSpeed) < std::max(1e-6f * larger, 1e-12f)) return;
    // The increment is a change per second, so an increment of 5 with a 0.02 s step moves the
    // speed by at most 0.1 and stops exactly on targetSpeed.
    run_->currentSpeed = engine::Math::MoveTowards(run_->currentSpeed, run_->targetSpeed,
                                             GameSettingsManager::AccelerationIncrement() * engine::Time::fixedDeltaTime());
}

void TrainController::AdvancePathChain() {
    if (!pathChain_->IsFollowing()) return;
    // A fast train covers more ground per step than the fixed reach distance may allow for, so the
    // reach is at least one and a half steps of travel. At speed 20 and a 0.02 s step that is 0.6,
    // which keeps a node from being jumped over between two steps.
    const float reach = std::max(pathNodeReachDistance, run_->currentSpeed * engine::Time::fixedDeltaTime() * 1.5f);
    const engine::Vector3 p = transform()->Position();
    // Taken before Advance, so the total in the log belongs to the chain as it stood when the step
    // began.
    const size_t count = pathChain_->Nodes().size();
    const PathChain::Step step = pathChain_->Advance(p, reach);
    if (logIntersectionDecisions) {
        for (const PathChain::ReachedNode& node : step.reached) {
            LogIntersection(fmt::format("Path node {}/{} reached at ({:.2f},{:.2f}), train at ({:.2f},{:.2f}), speed {:.1f}",
                                        node.number, count, node.position.x, node.position.z, p.x, p.z, run_->currentSpeed));
        }
    }
    // Assigned even on the step that ends the chain. PickRailAfterPathChain then runs last, after
    // the finished nodes have been remembered.
    run_->steeringTarget = step.target;
    if (!step.ended) return;
    // The sweep still reaches the last nodes of the turn: they are behind the train now, not a new target.
    for (const auto& node : step.finished) {
        if (node) RememberContact(node.Get(), false);
    }
    LogIntersection("Path chain complete, handing steering to the next rail");
    PickRailAfterPathChain(step.finished);
}

void TrainController::MoveTowards(const engine::Vector3& direction) {
    const engine::Vector3 aim = steering_->Aim(
        direction, transform()->Forward(), {waypointReachedDistance, railNodeHeightAboveTrainPivot, maxClimbSlope});
    const engine::Quaternion target = engine::Math::LookRotation(aim, engine::kUp);
    const float maxDegrees = TrainSteering::MaxTurnDegrees(turnDegreesPerSecondAtReferenceSpeed, referenceSpeedForTurnRate,
                                                           run_->currentSpeed, engine::Time::fixedDeltaTime());
    // The turn starts from the body's own rotation where there is a body, because the result goes
    // back to that body through MoveRotation.
    const engine::Quaternion from = run_->rb ? run_->rb->Rotation() : transform()->Rotation();
    const engine::Quaternion next = TrainSteering::Turn(from, target, maxDegrees);

    if (engine::Rigidbody* body = run_->rb.Get()) {
        body->MoveRotation(next);
        // The velocity follows the limited rotation, not the aim, so the train travels where its
        // nose points and rounds a bend instead of sliding sideways towards the target.
        body->SetVelocity(next * engine::kForward * run_->currentSpeed);
    } else {
        transform()->SetRotation(next);
    }
}

void TrainController::CatchUpSensorDetection() {
    TrainSensor* sensor = sensorFront.Get();
    if (!sensor) return;
    const std::optional<SensorSweep::Stretch> stretch = sensorSweep_->MoveTo(sensor->transform()->Position());
    if (!stretch) return;
    // The swept sphere is twice as wide while the chain is locked to a curve.
    const float radius = pathChain_->IsCurveLocked() ? sensorSweepRadius * 2.0f : sensorSweepRadius;
    // Results come nearest along the sweep first.
    std::vector<engine::RaycastHit> hits = engine::Physics::SphereCastAll(
        stretch->origin, radius, stretch->direction, stretch->length, engine::Physics::DefaultRaycastLayers);
    // Handles: a contact may switch pieces off or start a crash that removes objects.
    std::vector<std::pair<engine::Ref<engine::Collider>, engine::Ref<engine::Transform>>> handles;
    handles.reserve(hits.size());
    for (const engine::RaycastHit& hit : hits) handles.emplace_back(hit.collider, hit.transform());
    for (const auto& [colliderRef, hitTransform] : handles) {
        engine::Collider* collider = colliderRef.Get();
        if (!collider || !collider->IsTrigger()) continue;
        // Colliders on the locomotive or anywhere below it are its own parts and must not count as
        // contacts.
        if (IsUnder(collider->transform(), transform())) continue;
        engine::Transform* t = hitTransform.Get();
        // The steering target is read afresh for each hit, since handling an earlier contact may
        // change it. The rail being steered to is not reported again.
        if (!t || t == run_->steeringTarget.Get()) continue;
        // Contacts are limited to rails and objects tagged "Train", the tag that AddNewWagons puts
        // on wagons.
        if (!collider->GetComponent<Rails>() && !collider->gameObject()->CompareTag("Train")) continue;
        OnFrontSensorEnter(t);
    }
}

void TrainController::SyncSensorSweepPosition() {
    if (TrainSensor* sensor = sensorFront.Get()) sensorSweep_->Reset(sensor->transform()->Position());
}

void TrainController::RecordLocomotiveHistory() {
    WagonController::RecordAndTrim(run_->locomotiveHistory, transform()->Position(), transform()->Rotation());
}

void TrainController::UpdateIntersectionStopperCooldown() {
    const IntersectionCrossing::Travelled travelled =
        crossing_->Travel(run_->currentSpeed * engine::Time::fixedDeltaTime(), intersectionReleaseDistance);
    // Stoppers whose wait is over come back on before an intersection is released. Both results
    // come from the one Travel call, which is fed the distance covered in this step.
    TurnStoppersBackOn(travelled.stoppersBackOn);
    if (travelled.released) ReleaseActiveIntersection(travelled.released, travelled.snapToFullSpeed);
}

void TrainController::SetBodyRotation(const engine::Quaternion& rotation) {
    // With a body the rotation is handed to physics through MoveRotation. Without one it is
    // written to the transform at once.
    if (engine::Rigidbody* body = run_->rb.Get()) {
        body->MoveRotation(rotation);
    } else {
        transform()->SetRotation(rotation);
    }
}

}  // namespace Velmor::Quenderholt
