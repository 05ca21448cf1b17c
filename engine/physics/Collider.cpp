/*
 * Connects collider components to the physics module. OnEnable registers a collider, and
 * OnDisable, OnDestroy or the destructor takes it out again. Setters store their value and then
 * notify the module, but skip that while the slot is 0, as for a collider that is not registered.
 * The current module can be null, so each use checks it first. World-space sizes and bounds are
 * computed from the transform on every call.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(SphereCollider);
ENGINE_REGISTER_COMPONENT(BoxCollider);

// Catches a collider that is destroyed while it still holds a slot.
Collider::~Collider() {
    if (*slot_ == 0) return;
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->Unregister(*this);
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (isTrigger_ == isTrigger) return;
    isTrigger_ = isTrigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& center) {
    center_ = center;
    ShapeChanged();
}

void Collider::SetIgnoreGroup(uint32_t group) {
    if (*ignoreGroup_ == group) return;
    *ignoreGroup_ = group;
    if (*slot_ == 0) return;
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->FilterChanged(*this);
}

// A registered collider gets the body the module has on record for it; otherwise the hierarchy is
// searched.
Rigidbody* Collider::AttachedRigidbody() const {
    if (*slot_ != 0) {
        if (PhysicsModule* physics = PhysicsModule::Current()) return physics->BodyOf(*this);
    }
    return GetComponentInParent<Rigidbody>();
}

void Collider::ShapeChanged() {
    if (*slot_ == 0) return;
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->ShapeChanged(*this);
}

void Collider::Fields(FieldVisitor& v) {
    v("isTrigger", isTrigger_);
    v("center", center_);
}

void Collider::OnEnable() {
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->Register(*this);
}

void Collider::OnDisable() {
    if (*slot_ == 0) return;
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->Unregister(*this);
}

void Collider::OnDestroy() {
    if (PhysicsModule* physics = PhysicsModule::Current()) {
        physics->Unregister(*this);
        physics->Forget(*this);
    }
}

namespace {
Vector3 WorldCenter(const Component& c, const Vector3& localCenter) {
    return c.transform() ? c.transform()->TransformPoint(localCenter) : localCenter;
}
Vector3 AbsScale(const Component& c) { return c.transform() ? glm::abs(c.transform()->LossyScale()) : Vector3(1.0f); }
}  // namespace

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

// A sphere stays a sphere under uneven scale by following the largest axis: radius 0.5 with scale
// (1, 3, 2) gives 1.5.
float SphereCollider::WorldRadius() const {
    Vector3 scale = AbsScale(*this);
    return radius_ * std::max({scale.x, scale.y, scale.z});
}

Bounds SphereCollider::Bounds() const { return {WorldCenter(*this, Center()), Vector3(WorldRadius())}; }

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", radius_);
}

void BoxCollider::SetSize(const Vector3& size) {
    size_ = size;
    ShapeChanged();
}

void BoxCollider::SetCenterAndSize(const Vector3& center, const Vector3& size) {
    // Stores the center without SetCenter, so both values reach physics through one ShapeChanged.
    StoreCenter(center);
    size_ = size;
    ShapeChanged();
}

// Size is the full edge length: (2, 4, 6) with scale (1, -2, 1) gives half extents (1, 4, 3).
Vector3 BoxCollider::WorldHalfExtents() const { return 0.5f * size_ * AbsScale(*this); }

Bounds BoxCollider::Bounds() const {
    Vector3 half = WorldHalfExtents();
    Quaternion rotation = transform() ? transform()->Rotation() : Quaternion(1, 0, 0, 0);
    glm::mat3 axes = glm::mat3_cast(rotation);
    // Sums how far each rotated box axis reaches along the world axes, giving the tightest
    // axis-aligned box. Half extents (2, 1, 1) turned 45 degrees about z become roughly (2.12,
    // 2.12, 1).
    Vector3 extents = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    return {WorldCenter(*this, Center()), extents};
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("size", size_);
}

}  // namespace engine
