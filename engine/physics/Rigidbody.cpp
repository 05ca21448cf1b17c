/*
 * Holds the pose, velocities and pending move targets of a body, and enters it in the physics
 * world when enabled. Teleports write the pose and the Transform at once, whereas move targets and
 * velocities are just stored for the fixed step to use. Values that are not finite are stopped at
 * the setters, so they never reach the stored state from there.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsModule.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Rigidbody);

namespace {
// Infinity fails this test as well as NaN, so (0, inf, 0) is refused too.
bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
}  // namespace

// Checks the flag before looking up the engine, as a body can die unregistered or after the module
// has gone.
Rigidbody::~Rigidbody() {
    if (!state_->registered) return;
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->Unregister(*this);
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    if (!IsFinite(velocity)) {
        Log::Warning("Rigidbody on '{}': velocity is not a number; it is set to zero", SafeForLog(Name()));
        state_->velocity = Vector3(0.0f);
        return;
    }
    state_->velocity = velocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity) {
    if (!IsFinite(angularVelocity)) {
        Log::Warning("Rigidbody on '{}': angular velocity is not a number; it is set to zero", SafeForLog(Name()));
        state_->angularVelocity = Vector3(0.0f);
        return;
    }
    state_->angularVelocity = angularVelocity;
}

// While registered, the stored pose is the true one, since the Transform may show an interpolated
// pose. Otherwise the Transform is the source, if there is one.
Vector3 Rigidbody::Position() const {
    if (state_->registered || !transform()) return state_->position;
    return transform()->Position();
}

Quaternion Rigidbody::Rotation() const {
    if (state_->registered || !transform()) return state_->rotation;
    return transform()->Rotation();
}

void Rigidbody::SetPosition(const Vector3& position) {
    if (!IsFinite(position)) {
        Log::Warning("Rigidbody on '{}': position is not a number; the body stays where it is", SafeForLog(Name()));
        return;
    }
    State& s = *state_;
    // Equal previous and current positions leave no motion to sweep or interpolate. A pending
    // MovePosition is dropped so it can't undo the teleport; a pending MoveRotation stays.
    s.position = s.previousPosition = position;
    s.hasMovePosition = false;
    if (!transform()) return;
    transform()->SetPosition(position);
    // Read after the write, so that this change counts as physics' own and not as a move by game
    // code.
    s.writtenVersion = transform()->Version();
    s.showingInterpolated = false;
}

void Rigidbody::SetRotation(const Quaternion& rotation) {
    if (!IsFinite(rotation)) {
        Log::Warning("Rigidbody on '{}': rotation is not a number; the body keeps its rotation", SafeForLog(Name()));
        return;
    }
    State& s = *state_;
    s.rotation = s.previousRotation = glm::normalize(rotation);
    s.hasMoveRotation = false;
    if (!transform()) return;
    transform()->SetRotation(s.rotation);
    s.writtenVersion = transform()->Version();
    s.showingInterpolated = false;
}

// A second call before the step replaces the first target.
void Rigidbody::MovePosition(const Vector3& position) {
    if (!IsFinite(position)) {
        Log::Warning("Rigidbody on '{}': MovePosition target is not a number; ignored", SafeForLog(Name()));
        return;
    }
    state_->movePosition = position;
    state_->hasMovePosition = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    // A near-zero quaternion has no direction to normalize. Other lengths are accepted: (2, 0, 0,
    // 0) is stored as (1, 0, 0, 0).
    if (!IsFinite(rotation) || glm::length(rotation) < 1e-6f) {
        Log::Warning("Rigidbody on '{}': MoveRotation target is not a rotation; ignored", SafeForLog(Name()));
        return;
    }
    state_->moveRotation = glm::normalize(rotation);
    state_->hasMoveRotation = true;
}

// Settings are visited here; pose, velocities and move targets are runtime state and are left out.
void Rigidbody::Fields(FieldVisitor& v) {
    v("isKinematic", isKinematic_);
    v("useGravity", useGravity_);
    v("interpolation", interpolation_);
    v("collisionDetectionMode", collisionDetectionMode_);
}

void Rigidbody::OnEnable() {
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->Register(*this);
}

void Rigidbody::OnDisable() {
    if (!state_->registered) return;
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->Unregister(*this);
}

void Rigidbody::OnDestroy() { OnDisable(); }

}  // namespace engine
