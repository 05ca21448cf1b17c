#pragma once
// The physics world, plugged into the engine's frame. Each fixed step it syncs transforms that game code
// moved, moves the rigid bodies, finds the trigger contacts and delivers OnTriggerEnter/Stay/Exit. Between
// fixed steps it places interpolated bodies. Game code reaches it through the Physics facade.
//
// Trigger contacts: a pair counts when at least one collider is a trigger and at least one moves with a
// rigid body (colliders of the same body never pair). After each step, exits go out first, then enters,
// then stays, each in creation order of the pair; every callback goes to all components of the collider's
// object and of its body's object (disabled ones too, so a component can switch itself on in response), on
// both sides of the pair. A collider switched off or destroyed leaves silently and never appears in a later
// callback; switched on again while overlapping, it enters anew.
//
// Why the world holds colliders, bodies and transforms by pointer and walks the hierarchy, instead of
// being handed their state: a component registers itself when it is enabled and unregisters before it is
// disabled or destroyed, so a pointer the world holds is always to a live component. Poses are pushed: a
// transform the world watches tells it (by watch id) when it moves, and only those colliders are read again
// at the next sync. What is read by pointer is what game code sets on the components themselves (size,
// centre, trigger flag, velocity, MovePosition); a copy pushed on every change would be a second place for
// the same state. The hierarchy is walked for one relation alone: a collider moves with the nearest
// registered Rigidbody on its object or above it, which re-parenting can change at any time. The walk runs
// when a collider or a body registers or unregisters and when a watched transform moved (a re-parent moves
// it), never in a step without such a change; and trigger callbacks reach every component of the
// collider's object and of its body's object, read from the objects at delivery.
//
// The work is split over the module's files by stage; PhysicsWorld.h (private) lists them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsModule final : public Module {
public:
    PhysicsModule();
    ~PhysicsModule() override;

    // The module of the current engine, or null.
    static PhysicsModule* Current();

    void OnFrameBegin() override;
    void OnFixedStep() override;
    void OnBeforeUpdate() override;

    // Fixed-step work, also callable on its own (tests, tools): sync, move bodies, contacts, callbacks.
    void Step(float deltaTime);
    void SyncTransforms();

    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

    std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, uint32_t layerMask,
                                         QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                                      uint32_t layerMask, QueryTriggerInteraction triggers);
    std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                          float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers);

    // Colliders in the world and current trigger contacts (diagnostics, tests).
    size_t ColliderCount() const;
    size_t ContactCount() const;

    // Called by the components.
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void ShapeChanged(Collider& collider);
    void FilterChanged(Collider& collider);  // its ignore group changed: its contacts are found again
    void Forget(Collider& collider);  // the collider is being destroyed: drop its ignored pairs
    Rigidbody* BodyOf(const Collider& collider) const;
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);

private:
    struct World;
    std::unique_ptr<World> world_;
};

}  // namespace engine
