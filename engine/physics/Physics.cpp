/*
 * Forwards the static physics calls of game code to the PhysicsModule of the current engine,
 * looked up anew on each call. Without a module, queries come back empty, changes do nothing and
 * one warning is logged. Queries see collider shapes as of the last sync, so a transform moved
 * since then counts only after SyncTransforms or the next fixed step.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {
PhysicsModule* ModuleFor(const char* call) {
    PhysicsModule* physics = PhysicsModule::Current();
    if (!physics) {
        // One flag serves all callers, so the warning names only the first call that found no
        // module.
        static bool warned = false;
        if (!warned) Log::Warning("Physics::{}: the engine has no physics module; nothing is found", call);
        warned = true;
    }
    return physics;
}
}  // namespace

Transform* RaycastHit::transform() const {
    if (rigidbody) return rigidbody->transform();
    return collider ? collider->transform() : nullptr;
}

void Physics::IgnoreCollision(const Collider* a, const Collider* b, bool ignore) {
    if (!a || !b) {
        Log::Warning("Physics::IgnoreCollision: a collider is missing; nothing changes");
        return;
    }
    if (PhysicsModule* physics = ModuleFor("IgnoreCollision")) physics->IgnoreCollision(*a, *b, ignore);
}

uint32_t Physics::NewIgnoreGroup() {
    static uint32_t lastGroup = 0;
    // Incremented before it is returned, so the first id is 1 and 0 keeps meaning no group. The
    // counter is static and needs no module, so ids stay distinct when an engine is replaced.
    return ++lastGroup;
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    if (!a || !b) return false;
    PhysicsModule* physics = ModuleFor("GetIgnoreCollision");
    return physics && physics->GetIgnoreCollision(*a, *b);
}

void Physics::SyncTransforms() {
    if (PhysicsModule* physics = ModuleFor("SyncTransforms")) physics->SyncTransforms();
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsModule* physics = ModuleFor("OverlapSphere");
    return physics ? physics->OverlapSphere(position, radius, layerMask, triggers) : std::vector<Collider*>{};
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
    // Half extents of zero are accepted here, while OverlapSphere rejects a radius of zero.
    PhysicsModule* physics = ModuleFor("OverlapBox");
    return physics ? physics->OverlapBox(center, halfExtents, orientation, layerMask, triggers)
                   : std::vector<Collider*>{};
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, uint32_t layerMask,
                                               QueryTriggerInteraction triggers) {
    PhysicsModule* physics = ModuleFor("SphereCastAll");
    // The module normalises the direction, so (0, 0, 2) with maxDistance 5 still sweeps 5 units;
    // an infinite distance is cut to 1e5.
    return physics ? physics->SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers)
                   : std::vector<RaycastHit>{};
}

}  // namespace engine
