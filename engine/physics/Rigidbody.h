#pragma once
// A body that carries the colliders on its object and below it. Kinematic bodies move only when told to
// (MovePosition, MoveRotation, or their Transform); velocity-driven bodies also move by their velocity each
// fixed step. There is no contact response: bodies pass through each other and report trigger contacts.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class PhysicsModule;

enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

// Continuous modes sweep the body's colliders along each step's motion, so a fast body touches every thin
// trigger it passes; both continuous modes behave alike here.
enum class CollisionDetectionMode { Discrete = 0, Continuous = 1, ContinuousSpeculative = 2 };

class Rigidbody final : public Component {
public:
    bool IsKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool isKinematic) { isKinematic_ = isKinematic; }
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool useGravity) { useGravity_ = useGravity; }
    RigidbodyInterpolation Interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation interpolation) { interpolation_ = interpolation; }
    CollisionDetectionMode GetCollisionDetectionMode() const { return collisionDetectionMode_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode) { collisionDetectionMode_ = mode; }
    bool IsContinuous() const { return collisionDetectionMode_ != CollisionDetectionMode::Discrete; }

    // World units per second; used by velocity-driven bodies only.
    const Vector3& Velocity() const { return state_->velocity; }
    void SetVelocity(const Vector3& velocity);
    // Radians per second about a world axis.
    const Vector3& AngularVelocity() const { return state_->angularVelocity; }
    void SetAngularVelocity(const Vector3& angularVelocity);

    // The pose of the last fixed step (the Transform may show an interpolated pose between steps).
    Vector3 Position() const;
    Quaternion Rotation() const;
    // Teleports: the body and its Transform are there at once, with no sweep and no interpolation.
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    // Moves the body there during the next fixed step (swept and interpolated like any motion).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Rigidbody() override;

private:
    friend class PhysicsModule;
    struct State {
        Vector3 velocity{0.0f};
        Vector3 angularVelocity{0.0f};
        Vector3 position{0.0f};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 previousPosition{0.0f};
        Quaternion previousRotation{1, 0, 0, 0};
        Vector3 movePosition{0.0f};
        Quaternion moveRotation{1, 0, 0, 0};
        bool hasMovePosition = false;
        bool hasMoveRotation = false;
        bool registered = false;
        bool showingInterpolated = false;  // the Transform holds a pose between two steps
        uint32_t writtenVersion = 0;  // the Transform's version after physics last wrote it
    };

    bool isKinematic_ = false;
    bool useGravity_ = false;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
    NonCopied<State> state_;
};

}  // namespace engine
