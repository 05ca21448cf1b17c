// Queries: the colliders overlapping a sphere or a box, and the hits of a swept sphere, nearest first.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using namespace physics_world;

namespace {
constexpr float kMaxCastDistance = 1e5f;  // an infinite sweep stops here

bool ValidQueryPoint(const char* query, const Vector3& p) {
    if (IsFinite(p)) return true;
    Log::Warning("Physics::{}: the position is not a number; no collider is returned", query);
    return false;
}
bool ValidQueryRadius(const char* query, float radius) {
    // NaN fails the first comparison, so the finite test is there to turn away infinity.
    if (radius > 0.0f && std::isfinite(radius)) return true;
    Log::Warning("Physics::{}: radius {} must be a positive number; no collider is returned", query, radius);
    return false;
}
}  // namespace

// Colliders whose boxes touch the given box, on the mask's layers, triggers as asked.
std::vector<int> PhysicsModule::World::Candidates(const Vector3& center, const Vector3& extents, uint32_t layerMask,
                                                  QueryTriggerInteraction triggers) {
    std::vector<int> found;
    // Passing true searches both trees, as FindContacts does for a collider on a body, so resting
    // and moving colliders are both found. The result is coarse: it compares boxes, and the
    // callers run the exact shape test.
    broadPhase.Query(center, extents, true, colliders, found);
    std::erase_if(found, [&](int slot) {
        const ColliderRecord& rec = colliders[slot];
        if (triggers == QueryTriggerInteraction::Ignore && rec.collider->IsTrigger()) return true;
        int layer = rec.collider->gameObject()->Layer();
        // The range is checked before the shift, because shifting a 32-bit value by a negative
        // count or by 32 and more is undefined. Layer 3 gives the bit 8 and passes a mask of 12; a
        // layer outside 0 to 31 is left out even when every mask bit is set.
        return layer < 0 || layer > 31 || !(layerMask & (1u << layer));
    });
    return found;
}

// Narrows the box candidates to real overlaps and returns them nearest first. Distance runs
// between centres, not surfaces: a wide box whose centre is 5 away comes after a small sphere 2
// away, even if the query's centre lies inside the box.
std::vector<Collider*> PhysicsModule::World::OverlapQuery(const Shape& query, uint32_t layerMask,
                                                         QueryTriggerInteraction triggers) {
    std::vector<int> found = Candidates(query.center, query.AabbExtents(), layerMask, triggers);
    std::erase_if(found, [&](int slot) { return !geometry::Overlap(query, colliders[slot].shape); });
    struct Entry {
        float distance;
        uint64_t serial;
        Collider* collider;
    };
    std::vector<Entry> entries;
    entries.reserve(found.size());
    for (int slot : found) {
        const ColliderRecord& rec = colliders[slot];
        entries.push_back({glm::length(rec.shape.center - query.center), rec.serial, rec.collider});
    }
    // Equal distances fall back to the serial, so the result does not depend on the order in which
    // the trees yield their slots.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.serial < b.serial;
    });
    std::vector<Collider*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.collider);
    return out;
}

std::vector<Collider*> PhysicsModule::OverlapSphere(const Vector3& position, float radius, uint32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
    // The query reads the shapes stored in the records and does not sync first: a transform moved
    // since the last sync still counts at its old place until SyncTransforms or the next step.
    if (!ValidQueryPoint("OverlapSphere", position) || !ValidQueryRadius("OverlapSphere", radius)) return {};
    return world_->OverlapQuery(Shape::Sphere(position, radius), layerMask, triggers);
}

std::vector<Collider*> PhysicsModule::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                                 const Quaternion& orientation, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
    if (!ValidQueryPoint("OverlapBox", center)) return {};
    // The finite tests are needed beside the sign tests, since NaN is not below zero and would
    // pass them. A half extent of exactly zero is accepted and gives a flat box. An orientation of
    // almost no length describes no rotation and is refused.
    if (!IsFinite(halfExtents) || !IsFinite(orientation) || halfExtents.x < 0.0f || halfExtents.y < 0.0f ||
        halfExtents.z < 0.0f || glm::length(orientation) < 1e-6f) {
        Log::Warning("Physics::OverlapBox: half extents ({}, {}, {}) must be numbers of at least zero, with a valid "
                     "orientation; no collider is returned",
                     halfExtents.x, halfExtents.y, halfExtents.z);
        return {};
    }
    return world_->OverlapQuery(Shape::Box(center, orientation, halfExtents), layerMask, triggers);
}

std::vector<RaycastHit> PhysicsModule::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                     float maxDistance, uint32_t layerMask,
                                                     QueryTriggerInteraction triggers) {
    if (!ValidQueryPoint("SphereCastAll", origin) || !ValidQueryRadius("SphereCastAll", radius)) return {};
    // A direction with NaN or infinity in it is given length 0, so it ends in the same warning as
    // a zero vector and never reaches the division below.
    float length = IsFinite(direction) ? glm::length(direction) : 0.0f;
    if (!(length > 1e-6f)) {
        Log::Warning("Physics::SphereCastAll: the direction ({}, {}, {}) has no length; no collider is returned",
                     direction.x, direction.y, direction.z);
        return {};
    }
    // NaN compares false with everything, so it needs its own test. Zero and infinity both pass.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) {
        Log::Warning("Physics::SphereCastAll: distance {} must be at least zero; no collider is returned", maxDistance);
        return {};
    }
    Vector3 dir = direction / length;
    // The cap also keeps the box below finite: with an infinite distance, an axis where dir is 0
    // would become 0 times infinity, which is NaN.
    float distance = std::min(maxDistance, kMaxCastDistance);
    // One box around the whole sweep, centred halfway along it. From the origin along x with
    // distance 10 and radius 1, the centre is x = 5 and the extents are (6, 1, 1), covering x from
    // -1 to 11, both end caps included.
    Vector3 center = origin + dir * (0.5f * distance);
    Vector3 extents = glm::abs(dir) * (0.5f * distance) + Vector3(radius);

    struct Entry {
        RaycastHit hit;
        uint64_t serial;
    };
    std::vector<Entry> entries;
    World& w = *world_;
    for (int slot : w.Candidates(center, extents, layerMask, triggers)) {
        const ColliderRecord& rec = w.colliders[slot];
        // A slanted sweep has a box much larger than its path, so many candidates can drop out
        // here. As dir has unit length, the distance limit is in world units.
        std::optional<geometry::CastHit> hit = geometry::SphereCast(origin, radius, dir, distance, rec.shape);
        if (hit) entries.push_back({{rec.collider, rec.body, hit->distance, hit->point, hit->normal}, rec.serial});
    }
    // Sorted by distance along the sweep, with the serial deciding ties so that equal hits keep a
    // fixed order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.serial < b.serial;
    });
    std::vector<RaycastHit> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.hit);
    return out;
}

}  // namespace engine
