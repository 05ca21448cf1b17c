#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::geometry {
namespace {

constexpr float kParallelEpsilon = 1e-6f;

Vector3 ToLocal(const Shape& box, const Vector3& v) {
    return {glm::dot(v, box.axes[0]), glm::dot(v, box.axes[1]), glm::dot(v, box.axes[2])};
}

float DistanceSqToBox(const Vector3& local, const Vector3& halfExtents) {
    Vector3 outside = glm::max(glm::abs(local) - halfExtents, Vector3(0.0f));
    return glm::dot(outside, outside);
}

std::optional<float> Earliest(std::optional<float> a, std::optional<float> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// Entry time of the ray o + t d into the sphere (centre c, radius r), for t in [0, tMax].
std::optional<float> RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r, float tMax) {
    Vector3 m = o - c;
    float cc = glm::dot(m, m) - r * r;
    if (cc <= 0.0f) return 0.0f;
    float a = glm::dot(d, d);
    if (a <= 0.0f) return std::nullopt;
    float b = glm::dot(m, d);
    if (b >= 0.0f) return std::nullopt;  // moving away
    float disc = b * b - a * cc;
    if (disc < 0.0f) return std::nullopt;
    float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f || t > tMax) return std::nullopt;
    return t;
}

// Entry time of the ray into the box [-ext, ext], for t in [0, tMax].
std::optional<float> RayAabb(const Vector3& o, const Vector3& d, const Vector3& ext, float tMax) {
    float enter = 0.0f;
    float leave = tMax;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) > ext[i]) return std::nullopt;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-ext[i] - o[i]) * inv;
        float t2 = (ext[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) return std::nullopt;
    }
    return enter;
}

// Entry time through the curved side of the cylinder of radius r around the box edge along `axis` at the
// corner coordinates (ci, cj) of the two other axes.
std::optional<float> RayEdgeCylinder(const Vector3& o, const Vector3& d, int axis, float ci, float cj,
                                     float halfLength, float r, float tMax) {
    int i = (axis + 1) % 3;
    int j = (axis + 2) % 3;
    float mx = o[i] - ci, my = o[j] - cj;
    float dx = d[i], dy = d[j];
    float a = dx * dx + dy * dy;
    if (a < 1e-12f) return std::nullopt;  // along the edge: the ends are covered by the corner spheres
    float cc = mx * mx + my * my - r * r;
    if (cc < 0.0f) return std::nullopt;  // already within the infinite cylinder: it is entered through an end
    float b = mx * dx + my * dy;
    if (b >= 0.0f) return std::nullopt;
    float disc = b * b - a * cc;
    if (disc < 0.0f) return std::nullopt;
    float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f || t > tMax) return std::nullopt;
    if (std::abs(o[axis] + t * d[axis]) > halfLength) return std::nullopt;
    return t;
}

// Entry time of the ray into the box [-e, e] grown by r in every direction (rounded edges and corners):
// the path of a sphere of radius r against the box, in the box's frame.
std::optional<float> RayRoundedBox(const Vector3& o, const Vector3& d, const Vector3& e, float r, float tMax) {
    if (DistanceSqToBox(o, e) <= r * r) return 0.0f;
    std::optional<float> grown = RayAabb(o, d, e + Vector3(r), tMax);
    if (!grown) return std::nullopt;
    Vector3 p = o + *grown * d;
    int outsideAxes = 0;
    for (int i = 0; i < 3; ++i) outsideAxes += std::abs(p[i]) > e[i] ? 1 : 0;
    if (outsideAxes <= 1) return grown;  // entered through a flat face

    // Near an edge or a corner: the rounded box is the union of three slabs, twelve edge cylinders and
    // eight corner spheres.
    std::optional<float> best;
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 slab = e;
        slab[axis] += r;
        best = Earliest(best, RayAabb(o, d, slab, tMax));
        int i = (axis + 1) % 3;
        int j = (axis + 2) % 3;
        for (float si : {-1.0f, 1.0f}) {
            for (float sj : {-1.0f, 1.0f}) {
                best = Earliest(best, RayEdgeCylinder(o, d, axis, si * e[i], sj * e[j], e[axis], r, tMax));
            }
        }
    }
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                best = Earliest(best, RaySphere(o, d, Vector3(sx * e.x, sy * e.y, sz * e.z), r, tMax));
            }
        }
    }
    return best;
}

// Separating axes for translating boxes: on each axis the projections overlap during one time interval; the
// boxes touch during the intersection of all of them.
std::optional<float> SweepBoxBox(const Shape& a, const Vector3& motionA, const Shape& b, const Vector3& motionB) {
    Vector3 offset = b.center - a.center;
    Vector3 motion = motionB - motionA;
    float enter = 0.0f;
    float leave = 1.0f;
    auto testAxis = [&](const Vector3& axis) {
        float ra = 0.0f, rb = 0.0f;
        for (int k = 0; k < 3; ++k) {
            ra += a.halfExtents[k] * std::abs(glm::dot(a.axes[k], axis));
            rb += b.halfExtents[k] * std::abs(glm::dot(b.axes[k], axis));
        }
        float reach = ra + rb;
        float s = glm::dot(offset, axis);
        float v = glm::dot(motion, axis);
        if (std::abs(v) < 1e-12f) return std::abs(s) <= reach;
        float t1 = (-reach - s) / v;
        float t2 = (reach - s) / v;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        return enter <= leave;
    };
    for (int k = 0; k < 3; ++k) {
        if (!testAxis(a.axes[k]) || !testAxis(b.axes[k])) return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vector3 axis = glm::cross(a.axes[i], b.axes[j]);
            if (glm::dot(axis, axis) < kParallelEpsilon) continue;
            if (!testAxis(axis)) return std::nullopt;
        }
    }
    return enter;
}

}  // namespace

Shape Shape::Sphere(const Vector3& center, float radius) {
    Shape s;
    s.kind = Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

Shape Shape::Box(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents) {
    Shape s;
    s.kind = Kind::Box;
    s.center = center;
    s.halfExtents = halfExtents;
    s.axes = glm::mat3_cast(glm::normalize(rotation));
    return s;
}

Vector3 Shape::AabbExtents() const {
    if (kind == Kind::Sphere) return Vector3(radius);
    Vector3 e(0.0f);
    for (int k = 0; k < 3; ++k) e += glm::abs(axes[k]) * halfExtents[k];
    return e;
}

Vector3 Shape::ClosestPoint(const Vector3& p) const {
    if (kind == Kind::Sphere) {
        Vector3 d = p - center;
        float len2 = glm::dot(d, d);
        if (len2 <= radius * radius) return p;
        return center + d * (radius / std::sqrt(len2));
    }
    Vector3 local = glm::clamp(ToLocal(*this, p - center), -halfExtents, halfExtents);
    return center + axes * local;
}

bool Overlap(const Shape& a, const Shape& b) { return SweepTime(a, Vector3(0.0f), b, Vector3(0.0f)).has_value(); }

std::optional<float> SweepTime(const Shape& a, const Vector3& motionA, const Shape& b, const Vector3& motionB) {
    using K = Shape::Kind;
    if (a.kind == K::Sphere && b.kind == K::Sphere) {
        return RaySphere(a.center, motionA - motionB, b.center, a.radius + b.radius, 1.0f);
    }
    if (a.kind == K::Sphere) {
        return RayRoundedBox(ToLocal(b, a.center - b.center), ToLocal(b, motionA - motionB), b.halfExtents,
                             a.radius, 1.0f);
    }
    if (b.kind == K::Sphere) {
        return RayRoundedBox(ToLocal(a, b.center - a.center), ToLocal(a, motionB - motionA), a.halfExtents,
                             b.radius, 1.0f);
    }
    return SweepBoxBox(a, motionA, b, motionB);
}

std::optional<CastHit> SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                                  const Shape& target) {
    if (Overlap(Shape::Sphere(origin, radius), target)) return CastHit{0.0f, origin, -direction};
    std::optional<float> t;
    if (target.kind == Shape::Kind::Sphere) {
        t = RaySphere(origin, direction, target.center, radius + target.radius, maxDistance);
    } else {
        t = RayRoundedBox(ToLocal(target, origin - target.center), ToLocal(target, direction), target.halfExtents,
                          radius, maxDistance);
    }
    if (!t) return std::nullopt;
    Vector3 sphereCenter = origin + *t * direction;
    Vector3 point = target.ClosestPoint(sphereCenter);
    Vector3 normal = sphereCenter - point;
    float length = glm::length(normal);
    normal = length > 1e-9f ? normal / length : -direction;
    return CastHit{*t, point, normal};
}

}  // namespace engine::geometry
