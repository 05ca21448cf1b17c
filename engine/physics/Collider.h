#pragma once
// Colliders: sphere and box shapes on a game object, placed by its Transform. A collider moves with the
// nearest enabled Rigidbody on its object or above it; without one it is static. Enabled colliders of live
// objects take part in trigger contacts and queries; templates never do.
#include <cstdint>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Rigidbody;
class PhysicsModule;

class Collider : public Component {
public:
    enum class ShapeKind { Sphere, Box };

    Collider() = default;
    Collider(const Collider& other) = default;
    ~Collider() override;

    virtual ShapeKind Kind() const = 0;

    bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool isTrigger);
    // Centre of the shape in the object's local space.
    const Vector3& Center() const { return center_; }
    void SetCenter(const Vector3& center);
    // Colliders sharing a non-zero ignore group never touch one another, as if each pair of them were ignored;
    // a crowd of n pays nothing per pair. 0 (the default, and every copy's) is no group. Groups come from
    // Physics::NewIgnoreGroup.
    uint32_t IgnoreGroup() const { return *ignoreGroup_; }
    void SetIgnoreGroup(uint32_t group);

    // The rigid body this collider moves with, or null for a static collider.
    Rigidbody* AttachedRigidbody() const;
    // World-aligned box around the shape at its transform's current pose.
    virtual engine::Bounds Bounds() const = 0;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Tells the physics world that the shape's size changed.
    void ShapeChanged();
    // The centre alone, for a shape change that tells the world once for several.
    void StoreCenter(const Vector3& center) { center_ = center; }

private:
    friend class PhysicsModule;
    Vector3 center_{0.0f};
    bool isTrigger_ = false;
    NonCopied<int> slot_;  // 1 + index in the physics world's collider table; 0 while outside it
    NonCopied<uint32_t> ignoreGroup_;
};

class SphereCollider final : public Collider {
public:
    ShapeKind Kind() const override { return ShapeKind::Sphere; }
    // Local radius; the world radius scales with the largest axis of the object's scale.
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    float WorldRadius() const;
    engine::Bounds Bounds() const override;
    void Fields(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
};

class BoxCollider final : public Collider {
public:
    ShapeKind Kind() const override { return ShapeKind::Box; }
    // Local size (full edge lengths), scaled by the object's scale.
    const Vector3& Size() const { return size_; }
    void SetSize(const Vector3& size);
    // Both at once: a box fitted after it was added is reshaped in the physics world once, not twice.
    void SetCenterAndSize(const Vector3& center, const Vector3& size);
    Vector3 WorldHalfExtents() const;
    engine::Bounds Bounds() const override;
    void Fields(FieldVisitor& v) override;

private:
    Vector3 size_{1.0f};
};

}  // namespace engine
