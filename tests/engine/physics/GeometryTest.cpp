/*
 * Checks the collision math on spheres and turned boxes, first for shapes at rest and then for
 * shapes in motion. Both tests walk a table whose rows name the situation, so a failure prints
 * which one broke. Overlap answers yes or no and must not depend on argument order. SweepTime
 * gives the first touch as a fraction of the motion, or no value when the shapes miss each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/physics/Geometry.h"

using namespace engine;
using geometry::Shape;

namespace {

Shape Ball(float x, float y, float z, float r) { return Shape::Sphere({x, y, z}, r); }
Shape Cube(float x, float y, float z, float half, float yawDegrees = 0.0f) {
    return Shape::Box({x, y, z}, Math::Euler(0, yawDegrees, 0), Vector3(half));
}

}  // namespace

TEST(GeometryTest, OverlapCountsTouchingAndUsesEveryAxis) {
    struct Case {
        const char* what;
        Shape a, b;
        bool overlap;
    };
    // Half the width of a unit cube along x once it is yawed 45 degrees, about 0.707. The two
    // turned-box rows put the centres 0.01 inside and outside 0.5 + 0.707.
    const float diagonal = 0.5f * std::sqrt(2.0f);
    // Touching counts as overlap. The sphere off the corner is 0.2 away on each axis, less than
    // its radius 0.3, but 0.346 in a straight line, so per-axis checks would wrongly hit. In the
    // edge case the boxes reach 0.707 each towards the other, 1.414 in total against a distance of
    // 1.45.
    const Case cases[] = {
        {"spheres touching", Ball(0, 0, 0, 0.5f), Ball(1, 0, 0, 0.5f), true},
        {"spheres apart", Ball(0, 0, 0, 0.5f), Ball(1.01f, 0, 0, 0.5f), false},
        {"sphere on a face", Ball(0, 0.75f, 0, 0.25f), Cube(0, 0, 0, 0.5f), true},
        {"sphere off a corner", Ball(0.7f, 0.7f, 0.7f, 0.3f), Cube(0, 0, 0, 0.5f), false},
        {"sphere inside a box", Ball(0.1f, 0, 0, 0.05f), Cube(0, 0, 0, 0.5f), true},
        {"boxes face to face", Cube(0, 0, 0, 0.5f), Cube(1, 0, 0, 0.5f), true},
        {"turned box corner reaches", Cube(0, 0, 0, 0.5f), Cube(0.5f + diagonal - 0.01f, 0, 0, 0.5f, 45), true},
        {"turned box corner short", Cube(0, 0, 0, 0.5f), Cube(0.5f + diagonal + 0.01f, 0, 0, 0.5f, 45), false},
        // Two boxes turned about different axes, apart only along an edge-edge axis.
        {"edge against edge",
         Shape::Box({0, 0, 0}, Math::Euler(45, 0, 0), Vector3(0.5f)),
         Shape::Box({0, 1.45f, 0}, Math::Euler(0, 0, 45), Vector3(0.5f)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geometry::Overlap(c.a, c.b), c.overlap) << c.what;
        EXPECT_EQ(geometry::Overlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

TEST(GeometryTest, SweepsFindTheFirstTouchOfThinAndGrazedShapes) {
    struct Case {
        const char* what;
        Shape a;
        Vector3 motionA;
        Shape b;
        Vector3 motionB;
        std::optional<float> time;
    };
    // The gate is 0.01 thick, so a motion of 2 carries a small shape from one side clear to the
    // other. Testing the end positions alone would miss the hit.
    const Shape gate = Shape::Box({1, 0, 0}, Math::Identity(), {0.005f, 0.5f, 0.5f});
    // The near face is at 0.995, so a sphere of radius 0.05 touches when its centre reaches 0.945,
    // and 0.945 / 2 = 0.4725. Moving the gate instead gives the same time, as only relative motion
    // counts. At the top edge the sphere touches with its lowest point, so its centre must reach
    // 0.995, giving 0.4975. Past the corner the gaps are 0.04 on two axes, 0.057 together, which
    // exceeds the radius. Head on, a gap of 2 closes at 6, giving one third.
    const Case cases[] = {
        {"sphere through a thin gate", Ball(0, 0, 0, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, 0.4725f},
        {"gate moving onto a still sphere", Ball(0, 0, 0, 0.05f), {0, 0, 0}, gate, {-2, 0, 0}, 0.4725f},
        {"sphere stopping short", Ball(0, 0, 0, 0.05f), {0.9f, 0, 0}, gate, {0, 0, 0}, std::nullopt},
        {"sphere grazing the gate's top edge", Ball(0, 0.55f, 0, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, 0.4975f},
        {"sphere passing above the edge", Ball(0, 0.5501f, 0, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, std::nullopt},
        {"sphere past a corner", Ball(0, 0.54f, 0.54f, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, std::nullopt},
        {"overlapping at the start", Ball(1, 0, 0, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, 0.0f},
        {"spheres head on", Ball(0, 0, 0, 0.5f), {3, 0, 0}, Ball(3, 0, 0, 0.5f), {-3, 0, 0}, 1.0f / 3.0f},
        {"box through a thin gate", Cube(0, 0, 0, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, 0.4725f},
        {"box missing the gate sideways", Cube(0, 0, 0.7f, 0.05f), {2, 0, 0}, gate, {0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> t = geometry::SweepTime(c.a, c.motionA, c.b, c.motionB);
        // Once both sides agree on having a value, testing t is enough to read the expected time
        // too. A mismatch ends the test here.
        ASSERT_EQ(t.has_value(), c.time.has_value()) << c.what;
        if (t) {
            EXPECT_NEAR(*t, *c.time, 1e-4f) << c.what;
        }
    }
}
