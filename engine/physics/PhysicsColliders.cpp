// The world's collider table: colliders registered by their components, the transforms they follow, and
// their world shapes in the broad phase.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_world;

namespace {

constexpr float kMinWorldSize = 1e-7f;  // scaled to nothing: out of the world, without a warning

bool SameShape(const Shape& a, const Shape& b) {
    return a.kind == b.kind && a.center == b.center && a.radius == b.radius && a.halfExtents == b.halfExtents &&
           a.axes == b.axes;
}

}  // namespace

namespace physics_world {
bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
bool SameIgnoreGroup(const Collider& a, const Collider& b) {
    return a.IgnoreGroup() != 0 && a.IgnoreGroup() == b.IgnoreGroup();
}
}  // namespace physics_world

void PhysicsModule::World::TransformMoved(uint32_t watchId) {
    for (int slot = watchedTransforms[watchId - 1].firstSlot; slot >= 0; slot = colliders[slot].nextOnTransform) {
        ColliderRecord& rec = colliders[slot];
        if (rec.moved) continue;
        rec.moved = true;
        movedSlots.push_back(slot);
    }
}

void PhysicsModule::World::FollowTransform(int slot) {
    Transform& t = *colliders[slot].transform;
    uint32_t id = t.Watcher() == this ? t.WatchId() : 0;
    if (id == 0) {
        if (!freeWatchIds.empty()) {
            id = freeWatchIds.back();
            freeWatchIds.pop_back();
        } else {
            watchedTransforms.emplace_back();
            id = static_cast<uint32_t>(watchedTransforms.size());
        }
        watchedTransforms[id - 1] = WatchedTransform{&t, -1};
        t.SetWatcher(this, id);
    }
    colliders[slot].nextOnTransform = watchedTransforms[id - 1].firstSlot;
    watchedTransforms[id - 1].firstSlot = slot;
}

void PhysicsModule::World::UnfollowTransform(int slot) {
    ColliderRecord& rec = colliders[slot];
    Transform& t = *rec.transform;
    if (t.Watcher() != this) return;
    WatchedTransform& entry = watchedTransforms[t.WatchId() - 1];
    for (int* link = &entry.firstSlot; *link >= 0; link = &colliders[*link].nextOnTransform) {
        if (*link == slot) {
            *link = rec.nextOnTransform;
            break;
        }
    }
    rec.nextOnTransform = -1;
    if (entry.firstSlot >= 0) return;
    entry = WatchedTransform{};
    freeWatchIds.push_back(t.WatchId());
    t.SetWatcher(nullptr, 0);
}
ColliderRecord* PhysicsModule::World::RecordOf(const Collider& c) {
    int slot = *c.slot_ - 1;
    if (slot < 0 || slot >= static_cast<int>(colliders.size())) return nullptr;
    return colliders[slot].collider == &c ? &colliders[slot] : nullptr;
}

void PhysicsModule::World::SetBody(int slot, Rigidbody* body) {
    ColliderRecord& rec = colliders[slot];
    if (rec.body == body) return;
    bool wasDynamic = rec.body != nullptr;
    broadPhase.Remove(rec);
    rec.body = body;
    rec.motion = Vector3(0.0f);
    if (wasDynamic && !body) std::erase(dynamicSlots, slot);
    if (!wasDynamic && body) dynamicSlots.push_back(slot);
    UpdateCollider(slot);
}

std::optional<Shape> PhysicsModule::World::ComputeShape(ColliderRecord& rec) {
    Collider& c = *rec.collider;
    Transform& t = *rec.transform;
    Vector3 center = t.TransformPoint(c.Center());
    Quaternion rotation = t.Rotation();
    Vector3 scale = glm::abs(t.LossyScale());
    if (!IsFinite(center) || !IsFinite(rotation) || !IsFinite(scale)) {
        if (!rec.warnedPose) {
            Log::Warning("{} on '{}': its position is not a number; the collider is left out of physics "
                         "until it is valid again",
                         c.Kind() == Collider::ShapeKind::Sphere ? "SphereCollider" : "BoxCollider",
                         SafeForLog(c.Name()));
            rec.warnedPose = true;
        }
        return std::nullopt;
    }
    rec.warnedPose = false;
    if (c.Kind() == Collider::ShapeKind::Sphere) {
        float radius = static_cast<SphereCollider&>(c).Radius();
        if (!(radius > 0.0f) || !std::isfinite(radius)) {
            if (!rec.warnedShape) {
                Log::Warning("SphereCollider on '{}': radius {} must be a positive number; the collider is "
                             "left out of physics",
                             SafeForLog(c.Name()), radius);
                rec.warnedShape = true;
            }
            return std::nullopt;
        }
        rec.warnedShape = false;
        float worldRadius = radius * std::max({scale.x, scale.y, scale.z});
        if (worldRadius < kMinWorldSize) return std::nullopt;
        return Shape::Sphere(center, worldRadius);
    }
    Vector3 size = static_cast<BoxCollider&>(c).Size();
    if (!IsFinite(size) || !(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f)) {
        if (!rec.warnedShape) {
            Log::Warning("BoxCollider on '{}': size ({}, {}, {}) must be positive on every axis; the collider "
                         "is left out of physics",
                         SafeForLog(c.Name()), size.x, size.y, size.z);
            rec.warnedShape = true;
        }
        return std::nullopt;
    }
    rec.warnedShape = false;
    Vector3 half = 0.5f * size * scale;
    if (half.x < kMinWorldSize || half.y < kMinWorldSize || half.z < kMinWorldSize) return std::nullopt;
    return Shape::Box(center, rotation, half);
}

// Reads the collider's pose and shape and places it in its tree. Colliders on bodies live in the dynamic
// tree; a static collider starts in the static tree and moves to the dynamic one the first time game code
// moves it (a wagon pulled by its transform), so the static tree holds only what rests.
void PhysicsModule::World::UpdateCollider(int slot, bool moved) {
    ColliderRecord& rec = colliders[slot];
    watches[slot].version = rec.transform->Version();
    MarkChanged(slot);
    std::optional<Shape> shape = ComputeShape(rec);
    if (!shape) {
        broadPhase.Remove(rec);
        return;
    }
    Vector3 previousCenter = rec.shape.center;
    // A transform written without a change of pose (a level piece given the scale it has) moved nothing:
    // the collider rests on with the resting ones.
    const bool displaced = moved && !(rec.leaf && SameShape(rec.shape, *shape));
    rec.shape = *shape;
    const Vector3 extents = shape->AabbExtents();
    bool dynamic = rec.body != nullptr || (rec.leaf && (rec.leafInDynamicTree || displaced));
    if (rec.leaf && rec.leafInDynamicTree != dynamic) broadPhase.Remove(rec);
    if (!rec.leaf) {
        broadPhase.Insert(rec, slot, dynamic, shape->center, extents);
    } else {
        // Grown ahead along the last move, so a steadily moving collider stays inside its leaf for a while.
        broadPhase.Move(rec, shape->center, extents, dynamic ? 2.0f * (shape->center - previousCenter) : Vector3(0.0f));
    }
}

// Follows the colliders whose transforms moved since the last sync, in slot order.
void PhysicsModule::World::SyncColliders() {
    if (movedSlots.empty()) return;
    syncing.swap(movedSlots);
    std::sort(syncing.begin(), syncing.end());
    for (int slot : syncing) colliders[slot].moved = false;
    for (int slot : syncing) {
        const physics_world::Watch& watch = watches[slot];
        if (!watch.transform || watch.transform->Version() == watch.version) continue;
        ColliderRecord& rec = colliders[slot];
        if (rec.body ? !rec.transform->IsChildOf(*rec.body->transform()) : FindBody(*rec.collider) != nullptr) {
            SetBody(slot, FindBody(*rec.collider));  // re-parented
            continue;
        }
        UpdateCollider(slot, true);
    }
    syncing.clear();
}

size_t PhysicsModule::ColliderCount() const {
    size_t count = 0;
    for (const ColliderRecord& rec : world_->colliders) count += rec.leaf ? 1 : 0;
    return count;
}

void PhysicsModule::Register(Collider& collider) {
    World& w = *world_;
    if (w.RecordOf(collider)) return;
    int slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        slot = static_cast<int>(w.colliders.size());
        w.colliders.emplace_back();
        w.watches.emplace_back();
    }
    w.watches[slot] = Watch{collider.transform(), 0};
    ColliderRecord& rec = w.colliders[slot];
    rec = ColliderRecord{};
    rec.collider = &collider;
    rec.transform = collider.transform();
    rec.handle = collider.Handle();
    rec.serial = collider.Serial();
    rec.hasIgnoredPairs = w.ignoredPartners.contains(KeyOf(rec.handle));
    *collider.slot_ = slot + 1;
    w.FollowTransform(slot);
    // A level's resting pieces are built before anything that moves: with no body in the world, none to find.
    rec.body = w.bodies.empty() ? nullptr : World::FindBody(collider);
    if (rec.body) w.dynamicSlots.push_back(slot);
    w.UpdateCollider(slot);
}

void PhysicsModule::Unregister(Collider& collider) {
    World& w = *world_;
    ColliderRecord* rec = w.RecordOf(collider);
    if (!rec) return;
    int slot = w.SlotOf(*rec);
    w.broadPhase.Remove(*rec);
    w.UnfollowTransform(slot);
    if (rec->body) std::erase(w.dynamicSlots, slot);
    w.DropContactsOf(slot);
    // A freed slot stays in this step's lists, which skip free slots; its flags keep a collider that takes the
    // slot over from being listed twice.
    const bool listedChanged = rec->changed, listedMoved = rec->moved;
    *rec = ColliderRecord{};
    rec->changed = listedChanged;
    rec->moved = listedMoved;
    w.watches[slot] = Watch{};
    w.freeSlots.push_back(slot);
    *collider.slot_ = 0;
}

void PhysicsModule::ShapeChanged(Collider& collider) {
    // A new size, centre or trigger flag counts at once, as a newly enabled collider does; moves wait for the
    // next sync.
    if (ColliderRecord* rec = world_->RecordOf(collider)) world_->UpdateCollider(world_->SlotOf(*rec));
}

void PhysicsModule::FilterChanged(Collider& collider) {
    if (ColliderRecord* rec = world_->RecordOf(collider)) world_->MarkChanged(world_->SlotOf(*rec));
}

Rigidbody* PhysicsModule::BodyOf(const Collider& collider) const {
    const ColliderRecord* rec = world_->RecordOf(collider);
    return rec ? rec->body : nullptr;
}

}  // namespace engine
