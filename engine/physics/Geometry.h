#pragma once
// Exact tests between world-space spheres and oriented boxes: overlap, linear sweeps, sphere casts.
// Internal to the physics module. Touching counts as overlapping everywhere.
#include <optional>

#include "engine/core/Math.h"

namespace engine::geometry {

struct Shape {
    enum class Kind { Sphere, Box };
    Kind kind = Kind::Sphere;
    Vector3 center{0.0f};
    float radius = 0.0f;            // spheres
    Vector3 halfExtents{0.0f};      // boxes
    glm::mat3 axes{1.0f};           // boxes: columns are the box's local axes in world space

    static Shape Sphere(const Vector3& center, float radius);
    static Shape Box(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents);

    // Half size of the world-aligned box around the shape.
    Vector3 AabbExtents() const;
    // The point of the shape nearest to `p` (p itself when inside).
    Vector3 ClosestPoint(const Vector3& p) const;
};

bool Overlap(const Shape& a, const Shape& b);

// First time t in [0, 1] at which `a` moved by t * motionA touches `b` moved by t * motionB (both translate
// only); 0 when they overlap at the start; nothing when they never touch.
std::optional<float> SweepTime(const Shape& a, const Vector3& motionA, const Shape& b, const Vector3& motionB);

struct CastHit {
    float distance = 0.0f;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};  // from the target towards the cast sphere
};

// A sphere of `radius` from `origin` along the unit `direction` over `maxDistance`, against a still target.
// A target the sphere already overlaps at the origin is a hit at distance 0 (point at the origin, normal
// against the direction).
std::optional<CastHit> SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                                  const Shape& target);

}  // namespace engine::geometry
