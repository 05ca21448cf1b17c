/*
 * Pins the conventions of transforms, rotation math and seeded random numbers that other code
 * relies on. The transform tests build small hierarchies and compare world and local poses through
 * ExpectNear, since rotated positions carry float error. The math tests call free functions with
 * hand-checked values, including degenerate input such as equal range ends or a zero direction.
 * The random test reseeds one shared generator, so the order of its draws matters.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class TransformTest : public testing_support::EngineFixture {};

TEST_F(TransformTest, QuarterTurnTakesForwardToRight) {
    GameObject* go = GameObject::Create("A");
    // A positive yaw turns forward towards right; a flipped handedness or sign would give left.
    go->transform()->SetRotation(Math::Euler(0, 90, 0));
    ExpectNear(go->transform()->Forward(), kRight);
}

TEST_F(TransformTest, ChildWorldPoseFollowsParentAndSetParentKeepsWorld) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Math::Euler(0, 90, 0));
    child->transform()->SetPosition({10, 0, 5});
    // The flag keeps the world pose, so the local one is recomputed: the offset from the parent is
    // (0, 0, 5), and undoing its 90 degree yaw gives (-5, 0, 0).
    child->transform()->SetParent(parent->transform(), true);
    ExpectNear(child->transform()->Position(), {10, 0, 5});
    ExpectNear(child->transform()->LocalPosition(), {-5, 0, 0});
    ExpectNear(parent->transform()->InverseTransformPoint({10, 0, 5}), {-5, 0, 0});

    // The child itself is not touched below, so a changed version shows that a parent's move
    // reaches its descendants. Code that caches by version depends on this.
    uint32_t before = child->transform()->Version();
    parent->transform()->SetPosition({0, 0, 0});
    EXPECT_NE(child->transform()->Version(), before) << "a moved parent changes the child's world pose";
    ExpectNear(child->transform()->Position(), {0, 0, 5});

    GameObject* other = GameObject::Create("O");
    child->transform()->SetParent(other->transform(), false);
    ExpectNear(child->transform()->Position(), {-5, 0, 0});  // without keepWorld the local pose stays
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
    GameObject* go = GameObject::Create("A");
    go->transform()->SetPosition({1, 0, 1});
    go->transform()->LookAt(Vector3(1, 0, -4));
    // The target is 5 units away along negative z, and Forward is the unit direction, not the
    // offset.
    ExpectNear(go->transform()->Forward(), {0, 0, -1});
}

TEST_F(TransformTest, SetParentRefusesCycles) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    b->transform()->SetParent(a->transform());
    LogCapture log;
    // b is already below a, so this would close a loop and any walk up the parents would never
    // end. The call logs one error and leaves a at the root.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->Parent(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

struct MathCase {
    float value;
    int rounded;
};
TEST(MathTest, RoundToIntRoundsHalvesToEven) {
    // Ties go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Rounding halves
    // away from zero would fail on 0.5, 2.5 and -0.5.
    for (MathCase c : {MathCase{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.6f, 3}, {-2.4f, -2}})
        EXPECT_EQ(Math::RoundToInt(c.value), c.rounded) << c.value;
}

TEST(MathTest, EulerAnglesRoundTripInZeroTo360) {
    for (Vector3 e : {Vector3(0, 270, 0), Vector3(30, 45, 10), Vector3(0, 0, 350), Vector3(80, 190, 0)}) {
        Vector3 back = Math::EulerAngles(Math::Euler(e));
        // Different angle triples can describe one rotation, so the rotations are compared rather
        // than the numbers. The components are held only to the range from 0 up to but not
        // including 360.
        EXPECT_NEAR(Math::Angle(Math::Euler(back), Math::Euler(e)), 0.0f, 0.05f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    EXPECT_NEAR(Math::EulerAngles(Math::Euler(0, -90, 0)).y, 270.0f, 1e-3f);
}

TEST(MathTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(Math::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // A step of 3 from 9 would reach 12, so it stops at the target.
    EXPECT_FLOAT_EQ(Math::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    // The value climbs to 2 and comes back by the remaining 1.
    EXPECT_FLOAT_EQ(Math::PingPong(3.0f, 2.0f), 1.0f);
    // Negative input wraps upwards, -1 + 3 = 2, where fmod would keep the sign.
    EXPECT_FLOAT_EQ(Math::Repeat(-1.0f, 3.0f), 2.0f);
    // Equal ends would divide by zero, so the result is defined as 0.
    EXPECT_FLOAT_EQ(Math::InverseLerp(2.0f, 2.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Math::SmoothStep(0.0f, 1.0f, 0.5f), 0.5f);
    // The distance is 5, so a step of 2.5 covers half of each component.
    ExpectNear(Math::MoveTowards(Vector3(0), Vector3(3, 4, 0), 2.5f), {1.5f, 2.0f, 0.0f});
}

TEST(MathTest, RotateTowardsAndLookRotation) {
    Quaternion from = Math::Identity();
    Quaternion to = Math::Euler(0, 90, 0);
    Quaternion step = Math::RotateTowards(from, to, 30.0f);
    EXPECT_NEAR(Math::Angle(from, step), 30.0f, 0.01f);
    // A step larger than the 90 degrees left ends on the target without overshooting.
    EXPECT_NEAR(Math::Angle(Math::RotateTowards(from, to, 200.0f), to), 0.0f, 0.01f);
    EXPECT_NEAR(Math::Angle(Math::LookRotation(kRight), to), 0.0f, 0.01f);
    // A zero vector has no direction to normalize, so identity is the agreed answer.
    EXPECT_NEAR(Math::Angle(Math::LookRotation(Vector3(0)), Math::Identity()), 0.0f, 0.01f);
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
    Random::InitState(7);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 100));
    Random::InitState(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 100), first[static_cast<size_t>(i)]);
    for (int i = 0; i < 1000; ++i) {
        // The integer range leaves out its upper end, giving 3 or 4, while the float range below
        // may return either end.
        int v = Random::Range(3, 5);
        EXPECT_TRUE(v == 3 || v == 4);
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
        Vector2 p = Random::InsideUnitCircle();
        EXPECT_LE(glm::dot(p, p), 1.0f + 1e-6f);
    }
    // An empty integer range returns its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
