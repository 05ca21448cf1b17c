#include "engine/physics/PhysicsModule.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

using geometry::Shape;

constexpr float kDynamicMargin = 0.05f;    // fattening of moving colliders' boxes in the tree
constexpr float kMinWorldSize = 1e-7f;     // scaled to nothing: out of the world, without a warning
constexpr float kMaxCastDistance = 1e5f;   // an infinite sweep stops here
const Vector3 kGravity{0.0f, -9.81f, 0.0f};

uint64_t KeyOf(ObjectHandle h) { return (static_cast<uint64_t>(h.index) << 32) | h.generation; }

struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};
PairKey MakePair(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

btDbvtVolume VolumeOf(const Vector3& center, const Vector3& extents) {
    return btDbvtVolume::FromCE(btVector3(center.x, center.y, center.z), btVector3(extents.x, extents.y, extents.z));
}

// Appends the slots stored in the leaves of `tree` whose boxes touch `volume`.
void CollectLeaves(const btDbvt& tree, const btDbvtVolume& volume, std::vector<const btDbvtNode*>& stack,
                   std::vector<int>& out) {
    if (!tree.m_root) return;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, volume)) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        } else {
            out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(node->data)));
        }
    }
}

// Bullet's blocks (the trees' nodes above all) come from the object pool: a level's colliders cost a node or
// two each, made and freed by the thousand. Bullet frees without the size, so a header before the block
// keeps it, with where the pool's block starts.
struct BulletBlockHeader {
    void* raw;
    std::size_t bytes;
};
static_assert(sizeof(BulletBlockHeader) == 16);

void* BulletAllocate(std::size_t size, int alignment) {
    const std::size_t align = std::max<std::size_t>(static_cast<std::size_t>(alignment), 1);
    const std::size_t bytes = size + sizeof(BulletBlockHeader) + (align > 16 ? align : 0);
    auto* raw = static_cast<char*>(PoolAllocate(bytes));
    const auto start = reinterpret_cast<std::uintptr_t>(raw + sizeof(BulletBlockHeader));
    char* block = reinterpret_cast<char*>((start + align - 1) / align * align);
    reinterpret_cast<BulletBlockHeader*>(block)[-1] = {raw, bytes};
    return block;
}

void BulletFree(void* block) {
    if (!block) return;
    const BulletBlockHeader header = static_cast<BulletBlockHeader*>(block)[-1];
    PoolRelease(header.raw, header.bytes);
}

// Before Bullet's first allocation, so that every block it frees came from the pool.
bool RouteBulletAllocations() {
    static const bool routed = (btAlignedAllocSetCustomAligned(BulletAllocate, BulletFree), true);
    return routed;
}

bool SameShape(const Shape& a, const Shape& b) {
    return a.kind == b.kind && a.center == b.center && a.radius == b.radius && a.halfExtents == b.halfExtents &&
           a.axes == b.axes;
}

bool SameIgnoreGroup(const Collider& a, const Collider& b) {
    return a.IgnoreGroup() != 0 && a.IgnoreGroup() == b.IgnoreGroup();
}

struct ColliderRecord {
    Collider* collider = nullptr;  // null: a free slot
    Transform* transform = nullptr;
    Rigidbody* body = nullptr;
    ObjectHandle handle;
    uint64_t serial = 0;
    btDbvtNode* leaf = nullptr;
    bool leafInDynamicTree = false;
    int pendingIndex = -1;  // where the leaf waits in the static tree's pending list, or -1
    Shape shape;            // world shape as of the last sync (valid while leaf is set)
    Vector3 motion{0.0f};   // this step's swept translation (continuous bodies)
    bool changed = false;   // moved, reshaped or re-filtered since contacts were last found
    bool moved = false;     // its transform moved since the last sync (listed in movedSlots)
    bool hasIgnoredPairs = false;  // may be in ignoredPairs: only such pairs pay the look-up
    int nextOnTransform = -1;      // the next collider on the same transform, or -1
    bool warnedShape = false;
    bool warnedPose = false;
};

// The tree of resting colliders. Leaves added since the last query or step wait in a list and go in together
// at the next one, in one balanced build when they are many (a level being built): inserting them one by one
// costs a descent each and leaves a lopsided tree. Nodes are Bullet's and allocated as it does, so the tree
// removes and updates them as its own.
class StaticTree {
public:
    StaticTree() = default;
    StaticTree(const StaticTree&) = delete;
    StaticTree& operator=(const StaticTree&) = delete;
    ~StaticTree() {
        for (btDbvtNode* node : pending_) FreeNode(node);
    }

    const btDbvt& Tree() const { return tree_; }
    int Leaves() const { return tree_.m_leaves; }

    void Add(ColliderRecord& rec, const btDbvtVolume& volume, int slot) {
        btDbvtNode* node = NewNode();
        node->volume = volume;
        node->data = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
        rec.leaf = node;
        rec.pendingIndex = static_cast<int>(pending_.size());
        pending_.push_back(node);
    }

    void Remove(ColliderRecord& rec) {
        if (rec.pendingIndex >= 0) {
            pending_[static_cast<size_t>(rec.pendingIndex)] = nullptr;
            FreeNode(rec.leaf);
        } else {
            tree_.remove(rec.leaf);
        }
        rec.leaf = nullptr;
        rec.pendingIndex = -1;
    }

    void Update(ColliderRecord& rec, btDbvtVolume volume) {
        if (rec.pendingIndex >= 0) rec.leaf->volume = volume;
        else tree_.update(rec.leaf, volume);
    }

    // Puts the waiting leaves into the tree.
    void Flush(std::vector<ColliderRecord>& records) {
        if (pending_.empty()) return;
        std::vector<btDbvtNode*> leaves;
        leaves.reserve(pending_.size());
        for (btDbvtNode* node : pending_) {
            if (!node) continue;
            records[static_cast<size_t>(reinterpret_cast<intptr_t>(node->data))].pendingIndex = -1;
            leaves.push_back(node);
        }
        pending_.clear();
        if (leaves.size() > 16 && leaves.size() * 8 > static_cast<size_t>(tree_.m_leaves)) {
            Rebuild(std::move(leaves));
            return;
        }
        for (btDbvtNode* node : leaves) {
            ColliderRecord& rec = records[static_cast<size_t>(reinterpret_cast<intptr_t>(node->data))];
            rec.leaf = tree_.insert(node->volume, node->data);
            FreeNode(node);
            ++inserts_;
        }
    }

    // A tree grown leaf by leaf is rebuilt once many of its leaves are new.
    void Optimize() {
        if (inserts_ > 16 && inserts_ * 8 > tree_.m_leaves) {
            tree_.optimizeTopDown();
            inserts_ = 0;
        }
    }

private:
    static btDbvtNode* NewNode() {
        auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
        node->parent = nullptr;
        node->childs[0] = node->childs[1] = nullptr;
        return node;
    }
    static void FreeNode(btDbvtNode* node) {
        if (node) btAlignedFree(node);
    }

    // The tree's leaves and the new ones, under new inner nodes split at the median of the widest axis.
    void Rebuild(std::vector<btDbvtNode*> leaves) {
        if (tree_.m_root) {
            std::vector<btDbvtNode*> stack{tree_.m_root};
            while (!stack.empty()) {
                btDbvtNode* node = stack.back();
                stack.pop_back();
                if (node->isleaf()) {
                    leaves.push_back(node);
                    continue;
                }
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                FreeNode(node);
            }
        }
        tree_.m_root = Build(leaves.data(), leaves.data() + leaves.size());
        tree_.m_root->parent = nullptr;
        tree_.m_leaves = static_cast<int>(leaves.size());
        inserts_ = 0;
    }

    static btDbvtNode* Build(btDbvtNode** first, btDbvtNode** last) {
        if (last - first == 1) return *first;
        btVector3 lo = (*first)->volume.Center(), hi = lo;
        for (btDbvtNode** it = first + 1; it != last; ++it) {
            lo.setMin((*it)->volume.Center());
            hi.setMax((*it)->volume.Center());
        }
        const int axis = (hi - lo).maxAxis();
        btDbvtNode** middle = first + (last - first) / 2;
        std::nth_element(first, middle, last, [axis](const btDbvtNode* a, const btDbvtNode* b) {
            return a->volume.Center()[axis] < b->volume.Center()[axis];
        });
        btDbvtNode* node = NewNode();
        node->childs[0] = Build(first, middle);
        node->childs[1] = Build(middle, last);
        node->childs[0]->parent = node;
        node->childs[1]->parent = node;
        Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
        return node;
    }

    btDbvt tree_;
    std::vector<btDbvtNode*> pending_;  // null where a waiting leaf was removed
    int inserts_ = 0;                   // leaves inserted one by one since the tree was last rebuilt
};

struct Watch {
    const Transform* transform = nullptr;  // null: a free slot
    uint32_t version = 0;                  // the transform's version when last read
};

// A transform that carries colliders; the transform tells the world (through its watch id, 1 + index
// here) when it moves.
struct WatchedTransform {
    Transform* transform = nullptr;  // null: a free entry
    int firstSlot = -1;              // its colliders, linked through ColliderRecord::nextOnTransform
};

struct Contact {
    int slotA, slotB;  // serialA < serialB
    uint64_t serialA, serialB;
    ObjectHandle handleA, handleB;
    bool operator<(const Contact& o) const {
        return serialA != o.serialA ? serialA < o.serialA : serialB < o.serialB;
    }
    bool SamePair(const Contact& o) const { return handleA == o.handleA && handleB == o.handleB; }
};

enum class TriggerEvent { Enter, Stay, Exit };

}  // namespace

struct PhysicsModule::World final : TransformWatcher {
    std::vector<ColliderRecord> colliders;
    std::vector<Watch> watches;  // by slot, as colliders
    std::vector<WatchedTransform> watchedTransforms;
    std::vector<uint32_t> freeWatchIds;
    std::vector<int> movedSlots;  // colliders whose transform moved since the last sync
    std::vector<int> freeSlots;
    std::vector<int> dynamicSlots;  // colliders that move with a body
    std::vector<Rigidbody*> bodies;
    bool bodiesSorted = true;
    StaticTree staticTree;
    btDbvt dynamicTree;
    std::vector<Contact> contacts;  // sorted
    // From the object pool: a train's cars ignore one another pair by pair, and pairs come and go with every
    // wagon added and every level built.
    std::unordered_set<PairKey, PairKeyHash, std::equal_to<PairKey>, PoolAllocator<PairKey>> ignoredPairs;
    using PartnerList = std::vector<uint64_t, PoolAllocator<uint64_t>>;
    std::unordered_map<uint64_t, PartnerList, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       PoolAllocator<std::pair<const uint64_t, PartnerList>>>
        ignoredPartners;
    double lastStepTime = 0.0;
    std::vector<int> changedSlots;  // colliders whose contacts must be found again this step

    // scratch
    std::vector<const btDbvtNode*> stack;
    std::vector<Ref<Component>> receivers;  // callbacks never deliver from inside a delivery
    std::vector<int> candidates;
    std::vector<Contact> pairs;
    std::vector<Contact> found;
    std::vector<int> syncing;

    void TransformMoved(uint32_t watchId) override {
        for (int slot = watchedTransforms[watchId - 1].firstSlot; slot >= 0; slot = colliders[slot].nextOnTransform) {
            ColliderRecord& rec = colliders[slot];
            if (rec.moved) continue;
            rec.moved = true;
            movedSlots.push_back(slot);
        }
    }

    void FollowTransform(int slot) {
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

    void UnfollowTransform(int slot) {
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

    ColliderRecord* RecordOf(const Collider& c) {
        int slot = *c.slot_ - 1;
        if (slot < 0 || slot >= static_cast<int>(colliders.size())) return nullptr;
        return colliders[slot].collider == &c ? &colliders[slot] : nullptr;
    }
    const ColliderRecord* RecordOf(const Collider& c) const { return const_cast<World*>(this)->RecordOf(c); }

    bool IsLive(int slot, ObjectHandle handle) const {
        return slot >= 0 && slot < static_cast<int>(colliders.size()) && colliders[slot].collider &&
               colliders[slot].handle == handle;
    }

    void Query(const btDbvtVolume& volume, bool includeStatic, std::vector<int>& out) {
        out.clear();
        if (includeStatic) {
            staticTree.Flush(colliders);
            CollectLeaves(staticTree.Tree(), volume, stack, out);
        }
        CollectLeaves(dynamicTree, volume, stack, out);
    }

    static Rigidbody* FindBody(const Collider& collider) {
        static ComponentTypeFilter<Rigidbody> isBody;
        for (GameObject* go = collider.gameObject(); go; go = go->ParentObject()) {
            for (auto& component : go->Components()) {
                Rigidbody* body = isBody.Match(component.get());
                if (body && body->state_->registered) return body;
            }
        }
        return nullptr;
    }

    void RemoveLeaf(ColliderRecord& rec) {
        if (!rec.leaf) return;
        if (rec.leafInDynamicTree) {
            dynamicTree.remove(rec.leaf);
            rec.leaf = nullptr;
        } else {
            staticTree.Remove(rec);
        }
    }

    void SetBody(int slot, Rigidbody* body) {
        ColliderRecord& rec = colliders[slot];
        if (rec.body == body) return;
        bool wasDynamic = rec.body != nullptr;
        RemoveLeaf(rec);
        rec.body = body;
        rec.motion = Vector3(0.0f);
        if (wasDynamic && !body) std::erase(dynamicSlots, slot);
        if (!wasDynamic && body) dynamicSlots.push_back(slot);
        UpdateCollider(slot);
    }

    std::optional<Shape> ComputeShape(ColliderRecord& rec) {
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
    void UpdateCollider(int slot, bool moved = false) {
        ColliderRecord& rec = colliders[slot];
        watches[slot].version = rec.transform->Version();
        MarkChanged(slot);
        std::optional<Shape> shape = ComputeShape(rec);
        if (!shape) {
            RemoveLeaf(rec);
            return;
        }
        Vector3 previousCenter = rec.shape.center;
        // A transform written without a change of pose (a level piece given the scale it has) moved nothing:
        // the collider rests on with the resting ones.
        const bool displaced = moved && !(rec.leaf && SameShape(rec.shape, *shape));
        rec.shape = *shape;
        btDbvtVolume volume = VolumeOf(shape->center, shape->AabbExtents());
        bool dynamic = rec.body != nullptr || (rec.leaf && (rec.leafInDynamicTree || displaced));
        if (rec.leaf && rec.leafInDynamicTree != dynamic) RemoveLeaf(rec);
        if (!rec.leaf) {
            rec.leafInDynamicTree = dynamic;
            if (!dynamic) {
                staticTree.Add(rec, volume, slot);
                return;
            }
            volume.Expand(btVector3(kDynamicMargin, kDynamicMargin, kDynamicMargin));
            rec.leaf = dynamicTree.insert(volume, reinterpret_cast<void*>(static_cast<intptr_t>(slot)));
        } else if (dynamic) {
            // Grown ahead along the last move, so a steadily moving collider stays inside its leaf for a while.
            Vector3 ahead = 2.0f * (shape->center - previousCenter);
            dynamicTree.update(rec.leaf, volume, btVector3(ahead.x, ahead.y, ahead.z), kDynamicMargin);
        } else {
            staticTree.Update(rec, volume);
        }
    }

    void MarkChanged(int slot) {
        ColliderRecord& rec = colliders[slot];
        if (rec.changed) return;
        rec.changed = true;
        changedSlots.push_back(slot);
    }

    void SyncBodies() {
        for (Rigidbody* body : bodies) {
            Rigidbody::State& s = *body->state_;
            Transform& t = *body->transform();
            if (t.Version() == s.writtenVersion) continue;
            // Game code moved the transform: the body jumps there.
            Vector3 position = t.Position();
            Quaternion rotation = t.Rotation();
            if (IsFinite(position) && IsFinite(rotation)) {
                s.position = s.previousPosition = position;
                s.rotation = s.previousRotation = rotation;
            } else {
                Log::Warning("Rigidbody on '{}': its transform was given a position that is not a number; the body "
                             "goes back to its last pose",
                             SafeForLog(body->Name()));
                t.SetPositionAndRotation(s.position, s.rotation);
            }
            s.writtenVersion = t.Version();
            s.showingInterpolated = false;
        }
    }

    // Follows the colliders whose transforms moved since the last sync, in slot order.
    void SyncColliders() {
        if (movedSlots.empty()) return;
        syncing.swap(movedSlots);
        std::sort(syncing.begin(), syncing.end());
        for (int slot : syncing) colliders[slot].moved = false;
        for (int slot : syncing) {
            const Watch& watch = watches[slot];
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

    // Inserting leaf by leaf builds lopsided trees: the static tree takes new leaves in batches; the dynamic one
    // gets a few rotations per step, as Bullet's own broadphase does.
    void OptimizeTrees() {
        staticTree.Flush(colliders);
        staticTree.Optimize();
        if (dynamicTree.m_leaves > 0) dynamicTree.optimizeIncremental(1 + dynamicTree.m_leaves / 100);
    }

    void SortBodies() {
        if (bodiesSorted) return;
        std::sort(bodies.begin(), bodies.end(), [](Rigidbody* a, Rigidbody* b) { return a->Serial() < b->Serial(); });
        bodiesSorted = true;
    }

    static void IntegrateBody(Rigidbody& body, float dt) {
        Rigidbody::State& s = *body.state_;
        s.previousPosition = s.position;
        s.previousRotation = s.rotation;
        Vector3 position = s.position;
        Quaternion rotation = s.rotation;
        if (s.hasMovePosition) {
            position = s.movePosition;
        } else if (!body.IsKinematic()) {
            if (body.UseGravity()) s.velocity += kGravity * dt;
            position += s.velocity * dt;
        }
        if (s.hasMoveRotation) {
            rotation = s.moveRotation;
        } else if (!body.IsKinematic()) {
            float speed = glm::length(s.angularVelocity);
            if (speed > 0.0f) rotation = glm::normalize(glm::angleAxis(speed * dt, s.angularVelocity / speed) * rotation);
        }
        s.hasMovePosition = s.hasMoveRotation = false;
        if (!IsFinite(position) || !IsFinite(rotation)) {
            Log::Warning("Rigidbody on '{}': its motion is not a number; the body stays where it is",
                         SafeForLog(body.Name()));
            return;
        }
        s.position = position;
        s.rotation = rotation;
        if (s.position == s.previousPosition && s.rotation == s.previousRotation) return;
        body.transform()->SetPositionAndRotation(position, rotation);
        s.writtenVersion = body.transform()->Version();
    }

    // Where a continuous body's collider was at the start of the step, following the body's own motion.
    void ComputeSweeps() {
        for (int slot : dynamicSlots) {
            ColliderRecord& rec = colliders[slot];
            rec.motion = Vector3(0.0f);
            if (!rec.leaf || !rec.body->IsContinuous()) continue;
            const Rigidbody::State& s = *rec.body->state_;
            if (s.position == s.previousPosition && s.rotation == s.previousRotation) continue;
            Vector3 offset = glm::inverse(s.rotation) * (rec.shape.center - s.position);
            Vector3 start = s.previousPosition + s.previousRotation * offset;
            rec.motion = rec.shape.center - start;
        }
    }

    bool PairMayTouch(const ColliderRecord& a, const ColliderRecord& b) const {
        if (a.body && a.body == b.body) return false;
        if (!a.body && !b.body) return false;
        if (!a.collider->IsTrigger() && !b.collider->IsTrigger()) return false;
        if (SameIgnoreGroup(*a.collider, *b.collider)) return false;
        if (a.hasIgnoredPairs && b.hasIgnoredPairs && ignoredPairs.contains(MakePair(KeyOf(a.handle), KeyOf(b.handle))))
            return false;
        return true;
    }

    static bool Touching(const ColliderRecord& a, const ColliderRecord& b) {
        bool still = a.motion == Vector3(0.0f) && b.motion == Vector3(0.0f);
        if (still) return geometry::Overlap(a.shape, b.shape);
        Shape startA = a.shape, startB = b.shape;
        startA.center -= a.motion;
        startB.center -= b.motion;
        std::optional<float> t = geometry::SweepTime(startA, a.motion, startB, b.motion);
        if (!t) return false;
        // Touching at the start and apart at the end is a separation, not a contact of this step.
        return *t > 0.0f || geometry::Overlap(a.shape, b.shape);
    }

    // Contacts between colliders that did not change since the last step stand as they were; every changed
    // collider looks for its contacts again: one on a body in both trees, a static one among the bodies only.
    // A pair of two changed colliders may be found from both sides; any other pair only once.
    void FindContacts(std::vector<Contact>& out) {
        pairs.clear();
        found.clear();
        for (int slot : changedSlots) {
            ColliderRecord& rec = colliders[slot];
            if (!rec.collider || !rec.leaf) continue;
            Vector3 extents = rec.shape.AabbExtents() + 0.5f * glm::abs(rec.motion);
            Vector3 center = rec.shape.center - 0.5f * rec.motion;
            Query(VolumeOf(center, extents), rec.body != nullptr, candidates);
            for (int other : candidates) {
                if (other == slot) continue;
                const ColliderRecord& o = colliders[other];
                bool first = rec.serial < o.serial;
                Contact pair{first ? slot : other,         first ? other : slot,       first ? rec.serial : o.serial,
                             first ? o.serial : rec.serial, first ? rec.handle : o.handle, first ? o.handle : rec.handle};
                if (o.changed) pairs.push_back(pair);
                else if (PairMayTouch(rec, o) && Touching(rec, o)) found.push_back(pair);
            }
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Contact& x, const Contact& y) { return x.SamePair(y); }),
                    pairs.end());
        for (const Contact& p : pairs) {
            const ColliderRecord& a = colliders[p.slotA];
            const ColliderRecord& b = colliders[p.slotB];
            if (PairMayTouch(a, b) && Touching(a, b)) found.push_back(p);
        }
        // The standing contacts are sorted already: only the few new ones are, then the two lists merge.
        std::sort(found.begin(), found.end());
        out.clear();
        out.reserve(contacts.size() + found.size());
        auto kept = contacts.begin();
        for (const Contact& c : found) {
            for (; kept != contacts.end() && *kept < c; ++kept) {
                if (!colliders[kept->slotA].changed && !colliders[kept->slotB].changed) out.push_back(*kept);
            }
            out.push_back(c);
        }
        for (; kept != contacts.end(); ++kept) {
            if (!colliders[kept->slotA].changed && !colliders[kept->slotB].changed) out.push_back(*kept);
        }
        for (int slot : changedSlots) colliders[slot].changed = false;
        changedSlots.clear();
    }

    void DropContactsOf(int slot) {
        std::erase_if(contacts, [slot](const Contact& c) { return c.slotA == slot || c.slotB == slot; });
    }

    void Deliver(TriggerEvent kind, const Contact& contact) {
        if (!DeliverSide(kind, contact.slotA, contact.handleA, contact.slotB, contact.handleB)) return;
        DeliverSide(kind, contact.slotB, contact.handleB, contact.slotA, contact.handleA);
    }

    // Sends the event to the components of `self`'s object and of its body's object; false once either
    // collider has left the world.
    bool DeliverSide(TriggerEvent kind, int self, ObjectHandle selfHandle, int other, ObjectHandle otherHandle) {
        if (!IsLive(self, selfHandle) || !IsLive(other, otherHandle)) return false;
        // Only components that override the callback get it; the others would do nothing with it.
        const uint32_t callback = kind == TriggerEvent::Enter  ? kCallsTriggerEnter
                                  : kind == TriggerEvent::Stay ? kCallsTriggerStay
                                                               : kCallsTriggerExit;
        auto collect = [&](const GameObject& go) {
            for (auto& c : go.Components()) {
                if (!c->Type() || (c->Type()->callbacks & callback)) receivers.emplace_back(c.get());
            }
        };
        receivers.clear();
        GameObject* selfObject = colliders[self].collider->gameObject();
        collect(*selfObject);
        if (Rigidbody* body = colliders[self].body; body && body->gameObject() != selfObject) collect(*body->gameObject());
        if (receivers.empty()) return true;
        for (Ref<Component>& receiver : receivers) {
            if (!IsLive(self, selfHandle) || !IsLive(other, otherHandle)) return false;
            Component* component = receiver.Get();
            if (!component) continue;
            Collider& otherCollider = *colliders[other].collider;
            switch (kind) {
                case TriggerEvent::Enter: component->OnTriggerEnter(otherCollider); break;
                case TriggerEvent::Stay: component->OnTriggerStay(otherCollider); break;
                case TriggerEvent::Exit: component->OnTriggerExit(otherCollider); break;
            }
        }
        return IsLive(self, selfHandle) && IsLive(other, otherHandle);
    }

    void UpdateContactsAndNotify() {
        std::vector<Contact> current;
        FindContacts(current);
        std::vector<Contact> exits, enters, stays;
        size_t i = 0, j = 0;
        while (i < contacts.size() || j < current.size()) {
            if (j == current.size() || (i < contacts.size() && contacts[i] < current[j])) {
                exits.push_back(contacts[i++]);
            } else if (i == contacts.size() || current[j] < contacts[i]) {
                enters.push_back(current[j++]);
            } else {
                stays.push_back(current[j]);
                ++i, ++j;
            }
        }
        contacts = std::move(current);
        // Leaving before arriving: a sensor that moves from one trigger to the next is never inside both.
        for (const Contact& c : exits) Deliver(TriggerEvent::Exit, c);
        for (const Contact& c : enters) Deliver(TriggerEvent::Enter, c);
        for (const Contact& c : stays) Deliver(TriggerEvent::Stay, c);
    }

    // Colliders whose boxes touch the given box, on the mask's layers, triggers as asked.
    std::vector<int> Candidates(const Vector3& center, const Vector3& extents, uint32_t layerMask,
                                QueryTriggerInteraction triggers) {
        std::vector<int> found;
        Query(VolumeOf(center, extents), true, found);
        std::erase_if(found, [&](int slot) {
            const ColliderRecord& rec = colliders[slot];
            if (triggers == QueryTriggerInteraction::Ignore && rec.collider->IsTrigger()) return true;
            int layer = rec.collider->gameObject()->Layer();
            return layer < 0 || layer > 31 || !(layerMask & (1u << layer));
        });
        return found;
    }

    std::vector<Collider*> OverlapQuery(const Shape& query, uint32_t layerMask, QueryTriggerInteraction triggers) {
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
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.serial < b.serial;
        });
        std::vector<Collider*> out;
        out.reserve(entries.size());
        for (const Entry& e : entries) out.push_back(e.collider);
        return out;
    }
};

PhysicsModule::PhysicsModule() : world_((RouteBulletAllocations(), std::make_unique<World>())) {}

PhysicsModule::~PhysicsModule() {
    for (ColliderRecord& rec : world_->colliders) {
        if (rec.collider) *rec.collider->slot_ = 0;
    }
    for (WatchedTransform& entry : world_->watchedTransforms) {
        if (entry.transform) entry.transform->SetWatcher(nullptr, 0);
    }
    for (Rigidbody* body : world_->bodies) body->state_->registered = false;
}

PhysicsModule* PhysicsModule::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetModule<PhysicsModule>() : nullptr;
}

void PhysicsModule::OnFrameBegin() {
    // Interpolated bodies go back to their simulated pose before the fixed steps run.
    for (Rigidbody* body : world_->bodies) {
        Rigidbody::State& s = *body->state_;
        Transform& t = *body->transform();
        if (!s.showingInterpolated || t.Version() != s.writtenVersion) continue;
        t.SetPositionAndRotation(s.position, s.rotation);
        s.writtenVersion = t.Version();
        s.showingInterpolated = false;
    }
}

void PhysicsModule::OnFixedStep() {
    Step(Time::fixedDeltaTime());
    world_->lastStepTime = Time::time();
}

void PhysicsModule::OnBeforeUpdate() {
    float step = Time::fixedDeltaTime();
    if (step <= 0.0f) return;
    float alpha = Math::Clamp01(static_cast<float>((Time::time() - world_->lastStepTime) / step));
    for (Rigidbody* body : world_->bodies) {
        if (body->Interpolation() != RigidbodyInterpolation::Interpolate) continue;
        Rigidbody::State& s = *body->state_;
        Transform& t = *body->transform();
        if (t.Version() != s.writtenVersion) continue;  // game code moved it: that pose wins
        if (s.previousPosition == s.position && s.previousRotation == s.rotation) continue;
        t.SetPositionAndRotation(glm::mix(s.previousPosition, s.position, alpha),
                                 glm::slerp(s.previousRotation, s.rotation, alpha));
        s.writtenVersion = t.Version();
        s.showingInterpolated = true;
    }
}

void PhysicsModule::Step(float deltaTime) {
    World& w = *world_;
    // Bodies first take what game code did to their transforms; colliders follow once, after the bodies moved.
    w.SyncBodies();
    w.SortBodies();
    for (Rigidbody* body : w.bodies) World::IntegrateBody(*body, deltaTime);
    w.SyncColliders();
    w.ComputeSweeps();
    w.OptimizeTrees();
    w.UpdateContactsAndNotify();
}

void PhysicsModule::SyncTransforms() {
    world_->SyncBodies();
    world_->SyncColliders();
}

void PhysicsModule::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    if (&a == &b) return;
    uint64_t ka = KeyOf(a.Handle()), kb = KeyOf(b.Handle());
    PairKey key = MakePair(ka, kb);
    World& w = *world_;
    for (const Collider* c : {&a, &b}) {
        if (ColliderRecord* rec = w.RecordOf(*c)) {
            if (ignore) rec->hasIgnoredPairs = true;
            w.MarkChanged(static_cast<int>(rec - w.colliders.data()));
        }
    }
    if (ignore) {
        if (!w.ignoredPairs.insert(key).second) return;
        w.ignoredPartners[ka].push_back(kb);
        w.ignoredPartners[kb].push_back(ka);
    } else {
        if (!w.ignoredPairs.erase(key)) return;
        std::erase(w.ignoredPartners[ka], kb);
        std::erase(w.ignoredPartners[kb], ka);
    }
}

bool PhysicsModule::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    if (SameIgnoreGroup(a, b)) return true;
    return world_->ignoredPairs.contains(MakePair(KeyOf(a.Handle()), KeyOf(b.Handle())));
}

void PhysicsModule::Forget(Collider& collider) {
    World& w = *world_;
    uint64_t key = KeyOf(collider.Handle());
    auto it = w.ignoredPartners.find(key);
    if (it == w.ignoredPartners.end()) return;
    for (uint64_t partner : it->second) {
        w.ignoredPairs.erase(MakePair(key, partner));
        auto p = w.ignoredPartners.find(partner);
        if (p == w.ignoredPartners.end()) continue;
        // A partner list has no order: the last entry fills the gap (a train's cars leave together).
        auto& list = p->second;
        auto at = std::find(list.begin(), list.end(), key);
        if (at == list.end()) continue;
        *at = list.back();
        list.pop_back();
    }
    w.ignoredPartners.erase(it);
}

namespace {
bool ValidQueryPoint(const char* query, const Vector3& p) {
    if (IsFinite(p)) return true;
    Log::Warning("Physics::{}: the position is not a number; no collider is returned", query);
    return false;
}
bool ValidQueryRadius(const char* query, float radius) {
    if (radius > 0.0f && std::isfinite(radius)) return true;
    Log::Warning("Physics::{}: radius {} must be a positive number; no collider is returned", query, radius);
    return false;
}
}  // namespace

std::vector<Collider*> PhysicsModule::OverlapSphere(const Vector3& position, float radius, uint32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
    if (!ValidQueryPoint("OverlapSphere", position) || !ValidQueryRadius("OverlapSphere", radius)) return {};
    return world_->OverlapQuery(Shape::Sphere(position, radius), layerMask, triggers);
}

std::vector<Collider*> PhysicsModule::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                                 const Quaternion& orientation, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
    if (!ValidQueryPoint("OverlapBox", center)) return {};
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
    float length = IsFinite(direction) ? glm::length(direction) : 0.0f;
    if (!(length > 1e-6f)) {
        Log::Warning("Physics::SphereCastAll: the direction ({}, {}, {}) has no length; no collider is returned",
                     direction.x, direction.y, direction.z);
        return {};
    }
    if (std::isnan(maxDistance) || maxDistance < 0.0f) {
        Log::Warning("Physics::SphereCastAll: distance {} must be at least zero; no collider is returned", maxDistance);
        return {};
    }
    Vector3 dir = direction / length;
    float distance = std::min(maxDistance, kMaxCastDistance);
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
        std::optional<geometry::CastHit> hit = geometry::SphereCast(origin, radius, dir, distance, rec.shape);
        if (hit) entries.push_back({{rec.collider, rec.body, hit->distance, hit->point, hit->normal}, rec.serial});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.serial < b.serial;
    });
    std::vector<RaycastHit> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.hit);
    return out;
}

size_t PhysicsModule::ColliderCount() const {
    size_t count = 0;
    for (const ColliderRecord& rec : world_->colliders) count += rec.leaf ? 1 : 0;
    return count;
}

size_t PhysicsModule::ContactCount() const { return world_->contacts.size(); }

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
    int slot = static_cast<int>(rec - w.colliders.data());
    w.RemoveLeaf(*rec);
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
    if (ColliderRecord* rec = world_->RecordOf(collider)) world_->UpdateCollider(static_cast<int>(rec - world_->colliders.data()));
}

void PhysicsModule::FilterChanged(Collider& collider) {
    if (ColliderRecord* rec = world_->RecordOf(collider)) world_->MarkChanged(static_cast<int>(rec - world_->colliders.data()));
}

Rigidbody* PhysicsModule::BodyOf(const Collider& collider) const {
    const ColliderRecord* rec = world_->RecordOf(collider);
    return rec ? rec->body : nullptr;
}

void PhysicsModule::Register(Rigidbody& body) {
    World& w = *world_;
    Rigidbody::State& s = *body.state_;
    if (s.registered) return;
    s.registered = true;
    Transform& t = *body.transform();
    s.position = s.previousPosition = t.Position();
    s.rotation = s.previousRotation = t.Rotation();
    s.writtenVersion = t.Version();
    s.showingInterpolated = false;
    w.bodies.push_back(&body);
    w.bodiesSorted = false;
    // The colliders in the world below the body now move with it. Only an object whose transform the world
    // follows carries one, so the others' components are not looked at.
    static ComponentTypeFilter<Collider> isCollider;
    body.gameObject()->VisitHierarchy(false, [&](const GameObject& go) {
        if (go.transform()->Watcher() != &w) return true;
        for (const auto& component : go.Components()) {
            Collider* collider = isCollider.Match(component.get());
            if (ColliderRecord* rec = collider ? w.RecordOf(*collider) : nullptr)
                w.SetBody(static_cast<int>(rec - w.colliders.data()), World::FindBody(*collider));
        }
        return true;
    });
}

void PhysicsModule::Unregister(Rigidbody& body) {
    World& w = *world_;
    Rigidbody::State& s = *body.state_;
    if (!s.registered) return;
    s.registered = false;
    std::erase(w.bodies, &body);
    std::vector<int> carried;
    for (int slot : w.dynamicSlots) {
        if (w.colliders[slot].body == &body) carried.push_back(slot);
    }
    for (int slot : carried) w.SetBody(slot, World::FindBody(*w.colliders[slot].collider));
}

}  // namespace engine
