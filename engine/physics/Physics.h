#pragma once
// The physics world as game code sees it: queries, per-pair ignoring and transform syncing. Results come
// nearest first, equal distances in creation order; they hold raw pointers valid for the current frame.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// Whether trigger colliders take part in a query.
enum class QueryTriggerInteraction { Collide, Ignore };

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider moves with, or null
    float distance = 0.0f;           // along the sweep; 0 for colliders overlapping the start
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    // The body's transform when the collider has one, else the collider's own.
    Transform* transform() const;
};

class Physics {
public:
    // Layer 2 is left out of sweeps by default.
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr uint32_t AllLayers = 0xFFFFFFFFu;
    static constexpr uint32_t DefaultRaycastLayers = ~(1u << IgnoreRaycastLayer);
    static constexpr uint32_t LayerBit(int layer) { return 1u << layer; }
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Contacts between the two colliders stop (or start again). Kept until either is destroyed.
    static void IgnoreCollision(const Collider* a, const Collider* b, bool ignore = true);
    // True for an ignored pair and for two colliders of the same ignore group.
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);
    // A group id no other caller has been given, for Collider::SetIgnoreGroup.
    static uint32_t NewIgnoreGroup();

    // Pushes transforms that game code changed into the physics world now (each fixed step does it first).
    static void SyncTransforms();

    // Colliders touching the sphere, nearest centre first.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, uint32_t layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    // Colliders touching the box, nearest centre first.
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = Quaternion(1, 0, 0, 0),
                                             uint32_t layerMask = AllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    // Every collider a sphere touches while moving from `origin` along `direction` over `maxDistance`.
    static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                 float maxDistance = Infinity,
                                                 uint32_t layerMask = DefaultRaycastLayers,
                                                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
};

}  // namespace engine
