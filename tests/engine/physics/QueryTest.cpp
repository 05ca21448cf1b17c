/*
 * Checks what the static Physics queries return for small hand-placed scenes: which colliders, in
 * which order, and with which hit data. Most tests query without running a frame, because new
 * colliders join the world at the next query. A collider that is already known and then moved is
 * found at its new place only after SyncTransforms or a frame. Results are reduced to object names
 * in the order returned, so the comparisons check the order as well as the content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

class QueryTest : public PhysicsFixture {
protected:
    static std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
        std::vector<std::string> out;
        // Order and repeats are kept: an object with two colliders in the result is named twice.
        for (Collider* c : colliders) out.push_back(c->gameObject()->Name());
        return out;
    }
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const RaycastHit& h : hits) out.push_back(h.collider->gameObject()->Name());
        return out;
    }
};

// The checks do not stop the test, so one failure reports each component that is off.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

// The centres lie 0.1 (Near), 0.3 (Hidden), 0.5 (Solid) and 0.8 (Far) from the origin, while
// creation runs Far, Solid, Hidden, Near, so creation order cannot pass for distance order. Far
// counts although its centre is beyond the 0.6 radius, since its near face is at 0.55.
TEST_F(QueryTest, OverlapsFilterByLayerAndTriggerChoiceNearestCentreFirst) {
    Box("Far", {0.8f, 0, 0}, Vector3(0.5f));                       // trigger, layer 0
    Sphere("Solid", {0, 0.5f, 0}, 0.2f, false)->gameObject()->SetLayer(3);
    Box("Hidden", {0.3f, 0, 0}, Vector3(0.2f))->gameObject()->SetLayer(Physics::IgnoreRaycastLayer);
    Sphere("Outside", {3, 0, 0}, 0.5f);
    Box("Near", {-0.1f, 0, 0}, Vector3(0.1f));

    struct Case {
        uint32_t mask;
        QueryTriggerInteraction triggers;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Physics::AllLayers, QueryTriggerInteraction::Collide, {"Near", "Hidden", "Solid", "Far"}},
        {Physics::AllLayers, QueryTriggerInteraction::Ignore, {"Solid"}},
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, {"Near", "Solid", "Far"}},
        {Physics::LayerBit(3), QueryTriggerInteraction::Collide, {"Solid"}},
        {0u, QueryTriggerInteraction::Collide, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 0.6f, c.mask, c.triggers)), c.expected) << c.mask;
    }
    // The box is given by half extents, unlike a collider's size. With the default arguments an
    // overlap includes triggers and the IgnoreRaycast layer, whereas a default SphereCastAll
    // leaves that layer out.
    EXPECT_EQ(Names(Physics::OverlapBox({0, 0, 0}, Vector3(0.6f))), (std::vector<std::string>{"Near", "Hidden", "Solid", "Far"}));
    // A box turned 45 degrees reaches further along its diagonal.
    EXPECT_EQ(Names(Physics::OverlapBox({2.0f, 0, 0}, Vector3(0.4f, 0.1f, 0.4f))), (std::vector<std::string>{}));
    // Unturned, the box ends at x = 2.4, short of the sphere's edge at 2.5. Turned, its corner
    // reaches 2 + 0.4 * 1.414 = 2.57.
    EXPECT_EQ(Names(Physics::OverlapBox({2.0f, 0, 0}, Vector3(0.4f, 0.1f, 0.4f), Math::Euler(0, 45, 0))),
              (std::vector<std::string>{"Outside"}));
}

// The names disagree with the creation order on purpose. First and Third are identical boxes and
// Second mirrors them across z = 0, so distance cannot separate the three and only the order of
// creation is left to decide.
TEST_F(QueryTest, EqualDistancesComeInCreationOrder) {
    Box("Second", {1, 0, 0.2f}, {0.5f, 0.5f, 0.3f});
    Box("First", {1, 0, -0.2f}, {0.5f, 0.5f, 0.3f});
    Box("Third", {1, 0, -0.2f}, {0.5f, 0.5f, 0.3f});
    EXPECT_EQ(Names(Physics::OverlapSphere({1, 0, 0}, 0.3f)), (std::vector<std::string>{"Second", "First", "Third"}));
    // The cast meets all three on an edge at z = 0.05 or -0.05, at the same distance of 0.75 -
    // sqrt(0.1^2 - 0.05^2), about 0.663.
    EXPECT_EQ(Names(Physics::SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 5.0f)),
              (std::vector<std::string>{"Second", "First", "Third"}));
}

TEST_F(QueryTest, SphereCastAllReportsEveryHitWithDistancePointNormalAndBody) {
    Box("Rail", {1, 0, 0}, Vector3(0.5f));
    Sphere("Ball", {3, 0, 0}, 0.5f, false);
    GameObject* car = Object("Car", {2, 0, 0});
    auto* carBody = car->AddComponent<Rigidbody>();
    carBody->SetIsKinematic(true);
    GameObject* bumper = Object("Bumper");
    // The bumper has no body of its own; its hit must name the body on its parent.
    bumper->transform()->SetParent(car->transform(), false);
    bumper->transform()->SetLocalPosition({0, 0.15f, 0});
    bumper->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    Sphere("Start", {0, 0, 0}, 0.05f);
    Box("Hidden", {2.5f, 0, 0}, Vector3(0.1f))->gameObject()->SetLayer(Physics::IgnoreRaycastLayer);
    Box("Beyond", {9, 0, 0}, Vector3(0.5f));

    // The direction has length 2, yet distances and range stay in world units. Were the range
    // scaled to 10, Beyond would be hit at 8.65.
    std::vector<RaycastHit> hits = Physics::SphereCastAll({0, 0, 0}, 0.1f, {2, 0, 0}, 5.0f);
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Start", "Rail", "Bumper", "Ball"}));

    EXPECT_EQ(hits[0].distance, 0.0f);  // overlapping the origin
    // A collider already touched at the start has no surface to report, so its normal is the
    // reverse of the cast direction.
    ExpectNear(hits[0].normal, {-1, 0, 0});

    // The face is at 0.75 and the sphere's radius is 0.1, so the centre travels 0.65. The hit
    // point lies on the collider, not at the sphere's centre.
    EXPECT_NEAR(hits[1].distance, 0.65f, 1e-5f);
    ExpectNear(hits[1].point, {0.75f, 0, 0});
    ExpectNear(hits[1].normal, {-1, 0, 0});
    EXPECT_EQ(hits[1].rigidbody, nullptr);
    // Without a body the hit's transform is the collider's own; with one, as for the bumper below,
    // it is the body's.
    EXPECT_EQ(hits[1].transform(), hits[1].collider->transform());

    // The sweep meets the bumper's lower front edge (x = 1.9, y = 0.05) with the sphere's rounded side.
    EXPECT_NEAR(hits[2].distance, 1.9f - std::sqrt(0.0075f), 1e-4f);
    ExpectNear(hits[2].point, {1.9f, 0.05f, 0});
    // The normal runs from the contact point to the sphere's centre, (-0.0866, -0.05) divided by
    // the radius 0.1. That division enlarges a position error tenfold, hence the wider tolerance.
    ExpectNear(hits[2].normal, {-std::sqrt(0.75f), -0.5f, 0}, 1e-3f);
    EXPECT_EQ(hits[2].rigidbody, carBody);
    EXPECT_EQ(hits[2].transform(), car->transform());

    EXPECT_NEAR(hits[3].distance, 2.4f, 1e-5f);
    ExpectNear(hits[3].point, {2.5f, 0, 0});
    ExpectNear(hits[3].normal, {-1, 0, 0});

    EXPECT_EQ(Names(Physics::SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 5.0f, Physics::AllLayers,
                                           QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"Bumper", "Ball"}));
    // Rail is first touched at 0.65, past this range of 0.5.
    EXPECT_EQ(Names(Physics::SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 0.5f)), (std::vector<std::string>{"Start"}));
    EXPECT_EQ(Physics::SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}).size(), 5u);  // unlimited, layer 2 left out
}

TEST_F(QueryTest, BadQueriesWarnAndFindNothing) {
    // The rail covers the origin, so an empty result comes from the query being refused and not
    // from an empty world.
    Box("Rail", {0, 0, 0}, Vector3(1.0f));
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::function<size_t()> query;
    };
    const Case cases[] = {
        {"zero radius", [] { return Physics::OverlapSphere({0, 0, 0}, 0.0f).size(); }},
        {"negative radius", [] { return Physics::OverlapSphere({0, 0, 0}, -1.0f).size(); }},
        {"NaN position", [nan] { return Physics::OverlapSphere({nan, 0, 0}, 1.0f).size(); }},
        {"negative half extents", [] { return Physics::OverlapBox({0, 0, 0}, {1, -1, 1}).size(); }},
        {"NaN box centre", [nan] { return Physics::OverlapBox({0, nan, 0}, Vector3(1.0f)).size(); }},
        {"zero direction", [] { return Physics::SphereCastAll({0, 0, 0}, 0.1f, {0, 0, 0}, 1.0f).size(); }},
        {"NaN direction", [nan] { return Physics::SphereCastAll({0, 0, 0}, 0.1f, {nan, 0, 0}, 1.0f).size(); }},
        {"negative distance", [] { return Physics::SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, -1.0f).size(); }},
        {"zero cast radius", [] { return Physics::SphereCastAll({0, 0, 0}, 0.0f, {1, 0, 0}, 1.0f).size(); }},
    };
    for (const Case& c : cases) {
        // A new capture for each case makes the count below belong to that query alone.
        LogCapture log;
        EXPECT_EQ(c.query(), 0u) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << c.what;
        EXPECT_TRUE(log.Contains("Physics::")) << c.what;
    }
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f).size(), 1u);  // the world is unharmed
}

// Each bad collider overlaps the ball, so it would show in the trigger log if it had been let in.
TEST_F(QueryTest, BadCollidersWarnOnceAndStayOutUntilFixed) {
    LogCapture log;
    SphereCollider* flat = Sphere("Flat", {0, 0, 0}, 0.0f);
    BoxCollider* inverted = Box("Inverted", {0, 0, 0}, {1, -1, 1});
    BoxCollider* lost = Box("Lost", {0, 0, 0}, Vector3(1.0f));
    lost->transform()->SetPosition({std::nanf(""), 0, 0});
    MovingSphere("Ball", {0, 0, 0}, 0.5f, {0, 0, 0});
    Frames(3);
    // One warning for each of the three colliders, not one for each of the three frames.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains("SphereCollider on 'Flat': radius 0"));
    EXPECT_TRUE(log.Contains("BoxCollider on 'Inverted': size"));
    EXPECT_TRUE(log.Contains("BoxCollider on 'Lost': its position is not a number"));
    EXPECT_TRUE(TriggerLog().empty());
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"Ball"}));

    // Correcting the value is enough; nobody has to switch the collider off and on. The next step,
    // in frame 3, reports all three in creation order.
    flat->SetRadius(0.5f);
    inverted->SetSize(Vector3(1.0f));
    lost->transform()->SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"3 Ball Enter Flat", "3 Ball Enter Inverted", "3 Ball Enter Lost"}));
}

TEST_F(QueryTest, QueriesSeeMovedCollidersAfterSyncTransforms) {
    BoxCollider* crate = Box("Crate", {0, 0, 0}, Vector3(1.0f));
    crate->transform()->SetPosition({5, 0, 0});
    // The move is not seen even though this is the first query since the crate was added: the
    // world still holds the pose from before it.
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f).size(), 0u);
    Physics::SyncTransforms();
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f).size(), 1u);
    // The old place must be empty too, or the crate would be in the world twice.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f).size(), 0u);
}

// The world follows what moved: a collider moved through its parent, both colliders of one object, and the
// one left on the object once the other is switched off.
TEST_F(QueryTest, SyncFollowsCollidersMovedThroughParentsAndSharedTransforms) {
    GameObject* cart = Object("Cart");
    BoxCollider* seat = Box("Seat", {0, 0, 0}, Vector3(1.0f));
    seat->transform()->SetParent(cart->transform(), false);
    GameObject* crate = Object("Crate");
    auto* lid = crate->AddComponent<BoxCollider>();
    auto* base = crate->AddComponent<SphereCollider>();
    // This settles everything at its starting pose, so that the next sync has real moves to
    // follow.
    Physics::SyncTransforms();

    // Only the parent is written. The seat's local position stays zero, and the sync has to notice
    // the change through the cart.
    cart->transform()->SetPosition({5, 0, 0});
    crate->transform()->SetPosition({0, 0, 5});
    Physics::SyncTransforms();
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 0.1f), (std::vector<Collider*>{seat}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 0.1f).size(), 2u);

    lid->SetEnabled(false);
    crate->transform()->SetPosition({0, 0, -5});
    Physics::SyncTransforms();
    EXPECT_EQ(Physics::OverlapSphere({0, 0, -5}, 0.1f), (std::vector<Collider*>{base}));
    // The lid missed the move to z = -5. Back on, it must follow the shared transform again
    // together with the sphere.
    lid->SetEnabled(true);
    crate->transform()->SetPosition({0, 0, 9});
    Physics::SyncTransforms();
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 9}, 0.1f).size(), 2u);
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, -5}, 0.1f).empty());
}

// Colliders added together (a level being built) join the world in one batch at the next query: those switched
// off before it never appear, later ones join the built tree, and a resting one that moves is found where it is.
TEST_F(QueryTest, CollidersAddedTogetherAreFoundOneByOneAfterTheBatchJoins) {
    std::vector<BoxCollider*> boxes;
    // The boxes form a grid of 8 by 5, one unit apart with gaps of 0.5, so a probe of radius 0.05
    // at a centre can touch only that box. Rail 17 stands at (1, 0, 2).
    for (int i = 0; i < 40; ++i) boxes.push_back(Box("Rail" + std::to_string(i), {float(i % 8), 0, float(i / 8)}, Vector3(0.5f)));
    for (int i : {3, 17, 39}) boxes[static_cast<size_t>(i)]->SetEnabled(false);
    boxes[5]->SetSize(Vector3(0.25f));

    auto at = [](const Vector3& p) { return Physics::OverlapSphere(p, 0.05f); };
    for (int i = 0; i < 40; ++i) {
        const bool off = i == 3 || i == 17 || i == 39;
        EXPECT_EQ(at({float(i % 8), 0, float(i / 8)}), off ? std::vector<Collider*>{} : std::vector<Collider*>{boxes[i]})
            << "rail " << i;
    }
    // The probe starts at x = 5.15: outside the new edge at 5.125 but inside the old one at 5.25.
    EXPECT_TRUE(at({5.2f, 0, 0}).empty());  // the resized box counts at its new size

    BoxCollider* late = Box("Late", {20, 0, 0}, Vector3(0.5f));
    boxes[17]->SetEnabled(true);
    boxes[0]->transform()->SetPosition({-10, 0, 0});
    Physics::SyncTransforms();
    EXPECT_EQ(at({20, 0, 0}), (std::vector<Collider*>{late}));
    EXPECT_EQ(at({1, 0, 2}), (std::vector<Collider*>{boxes[17]}));
    EXPECT_EQ(at({-10, 0, 0}), (std::vector<Collider*>{boxes[0]}));
    EXPECT_TRUE(at({0, 0, 0}).empty());
    // Rails 3 and 39 are still off, 17 is back and Late is new, which makes 39.
    EXPECT_EQ(physics_->ColliderCount(), 40u - 2u + 1u);
}
