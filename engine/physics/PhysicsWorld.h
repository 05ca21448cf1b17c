#pragma once
// Private to the physics module: the world behind PhysicsModule, shared by the files that do its work.
//   BroadPhase.cpp        the two trees of collider boxes (the hand-built static tree, Bullet's dynamic one)
//   PhysicsColliders.cpp  the collider table: registration, following transforms, world shapes
//   PhysicsBodies.cpp     rigid bodies: taking game code's moves, integration, interpolation, sweeps
//   PhysicsContacts.cpp   trigger contacts, ignored pairs, and the delivery of the callbacks
//   PhysicsQueries.cpp    overlap and sphere-cast queries
//   BulletAllocator.cpp   Bullet's blocks from the engine's object pool
// Only BroadPhase.cpp and BulletAllocator.cpp see Bullet; the rest works on slots and engine types.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/ObjectPool.h"
#include "engine/core/Transform.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/PhysicsModule.h"

struct btDbvtNode;

namespace engine {
namespace physics_world {

using geometry::Shape;

inline uint64_t KeyOf(ObjectHandle h) { return (static_cast<uint64_t>(h.index) << 32) | h.generation; }

struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};
inline PairKey MakePair(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

bool IsFinite(const Vector3& v);
bool IsFinite(const Quaternion& q);
bool SameIgnoreGroup(const Collider& a, const Collider& b);

// Before Bullet's first allocation, so that every block it frees came from the pool.
bool RouteBulletAllocations();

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

// The boxes of the colliders in the world, in two trees: resting colliders in one rebuilt in batches, moving
// ones in one updated every step. A leaf stores its collider's slot; the record keeps its leaf.
class BroadPhase {
public:
    BroadPhase();
    ~BroadPhase();
    BroadPhase(const BroadPhase&) = delete;
    BroadPhase& operator=(const BroadPhase&) = delete;

    // Gives the record (which has none) a leaf for the box, in the dynamic or the static tree.
    void Insert(ColliderRecord& rec, int slot, bool dynamic, const Vector3& center, const Vector3& extents);
    // The record's leaf takes the new box; `ahead` is how far a moving leaf is grown along its motion.
    void Move(ColliderRecord& rec, const Vector3& center, const Vector3& extents, const Vector3& ahead);
    // Takes the record's leaf out, if it has one.
    void Remove(ColliderRecord& rec);
    // The slots whose boxes touch the given box: the moving colliders', and the resting ones' if asked.
    void Query(const Vector3& center, const Vector3& extents, bool includeStatic,
               std::vector<ColliderRecord>& records, std::vector<int>& out);
    // Once a step: waiting leaves go into the static tree, and both trees are kept balanced.
    void Optimize(std::vector<ColliderRecord>& records);

private:
    struct Trees;
    std::unique_ptr<Trees> trees_;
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

}  // namespace physics_world

struct PhysicsModule::World final : TransformWatcher {
    using ColliderRecord = physics_world::ColliderRecord;
    using Contact = physics_world::Contact;
    using PairKey = physics_world::PairKey;
    using Shape = physics_world::Shape;

    std::vector<ColliderRecord> colliders;
    std::vector<physics_world::Watch> watches;  // by slot, as colliders
    std::vector<physics_world::WatchedTransform> watchedTransforms;
    std::vector<uint32_t> freeWatchIds;
    std::vector<int> movedSlots;  // colliders whose transform moved since the last sync
    std::vector<int> freeSlots;
    std::vector<int> dynamicSlots;  // colliders that move with a body
    std::vector<Rigidbody*> bodies;
    bool bodiesSorted = true;
    physics_world::BroadPhase broadPhase;
    std::vector<Contact> contacts;  // sorted
    // From the object pool: a train's cars ignore one another pair by pair, and pairs come and go with every
    // wagon added and every level built.
    std::unordered_set<PairKey, physics_world::PairKeyHash, std::equal_to<PairKey>, PoolAllocator<PairKey>>
        ignoredPairs;
    using PartnerList = std::vector<uint64_t, PoolAllocator<uint64_t>>;
    std::unordered_map<uint64_t, PartnerList, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       PoolAllocator<std::pair<const uint64_t, PartnerList>>>
        ignoredPartners;
    double lastStepTime = 0.0;
    std::vector<int> changedSlots;  // colliders whose contacts must be found again this step

    // scratch
    std::vector<Ref<Component>> receivers;  // callbacks never deliver from inside a delivery
    std::vector<int> candidates;
    std::vector<Contact> pairs;
    std::vector<Contact> found;
    std::vector<int> syncing;

    // Colliders (PhysicsColliders.cpp)
    void TransformMoved(uint32_t watchId) override;
    void FollowTransform(int slot);
    void UnfollowTransform(int slot);
    ColliderRecord* RecordOf(const Collider& c);
    const ColliderRecord* RecordOf(const Collider& c) const { return const_cast<World*>(this)->RecordOf(c); }
    int SlotOf(const ColliderRecord& rec) const { return static_cast<int>(&rec - colliders.data()); }
    bool IsLive(int slot, ObjectHandle handle) const {
        return slot >= 0 && slot < static_cast<int>(colliders.size()) && colliders[slot].collider &&
               colliders[slot].handle == handle;
    }
    void SetBody(int slot, Rigidbody* body);
    std::optional<Shape> ComputeShape(ColliderRecord& rec);
    void UpdateCollider(int slot, bool moved = false);
    void MarkChanged(int slot) {
        ColliderRecord& rec = colliders[slot];
        if (rec.changed) return;
        rec.changed = true;
        changedSlots.push_back(slot);
    }
    void SyncColliders();

    // Bodies (PhysicsBodies.cpp)
    static Rigidbody* FindBody(const Collider& collider);
    void SyncBodies();
    void SortBodies();
    static void IntegrateBody(Rigidbody& body, float dt);
    void ComputeSweeps();

    // Contacts (PhysicsContacts.cpp)
    bool PairMayTouch(const ColliderRecord& a, const ColliderRecord& b) const;
    void FindContacts(std::vector<Contact>& out);
    void DropContactsOf(int slot);
    void Deliver(physics_world::TriggerEvent kind, const Contact& contact);
    bool DeliverSide(physics_world::TriggerEvent kind, int self, ObjectHandle selfHandle, int other,
                     ObjectHandle otherHandle);
    void UpdateContactsAndNotify();

    // Queries (PhysicsQueries.cpp)
    std::vector<int> Candidates(const Vector3& center, const Vector3& extents, uint32_t layerMask,
                                QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapQuery(const Shape& query, uint32_t layerMask, QueryTriggerInteraction triggers);
};

}  // namespace engine
