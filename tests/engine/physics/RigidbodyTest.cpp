/*
 * Checks how bodies move, how they refuse bad numbers, how their shown pose can differ from the
 * simulated one, and which colliders they carry. Velocity and the Move calls take effect in a
 * fixed step, so those tests run Frames before they look, while SetPosition writes the transform
 * at once. Rigidbody::Position gives the simulated pose and the transform gives the shown one; the
 * two part only where interpolation is on or game code has just written the transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/assets/AssetDatabase.h"

using namespace physics_test;

namespace {

class RigidbodyTest : public PhysicsFixture {
protected:
    void TearDown() override {
        // Templates are game objects, so they are dropped while the engine still stands; the base
        // class then takes it down.
        AssetDatabase::Clear();
        PhysicsFixture::TearDown();
    }
    // The body has no collider, so nothing but its own motion can affect it.
    Rigidbody* Body(const std::string& name, const Vector3& position = Vector3(0.0f)) {
        return Object(name, position)->AddComponent<Rigidbody>();
    }
};

}  // namespace

// The falling body tells the integration order apart: stepping velocity before position gives
// -5.003 after 50 steps, while the exact curve gives -4.905, far outside the tolerance of 0.001.
TEST_F(RigidbodyTest, VelocityMovesOnlyNonKinematicBodiesAndGravityOnlyWhenAsked) {
    Rigidbody* driven = Body("Driven");
    driven->SetVelocity({1, 0, 0});
    Rigidbody* kinematic = Body("Kinematic");
    kinematic->SetIsKinematic(true);
    kinematic->SetVelocity({1, 0, 0});
    Rigidbody* falling = Body("Falling");
    falling->SetUseGravity(true);
    Rigidbody* spinning = Body("Spinning");
    spinning->SetAngularVelocity({0, Math::Pi / 2, 0});  // a quarter turn per second about Up
    // Fifty steps of 0.02 s make one second, so a speed of 1 should cover one unit.
    Frames(50);

    EXPECT_NEAR(driven->transform()->Position().x, 1.0f, 1e-4f);
    // Exactly zero, because gravity is off unless asked for.
    EXPECT_EQ(driven->transform()->Position().y, 0.0f);
    EXPECT_EQ(kinematic->transform()->Position(), Vector3(0.0f));
    // Semi-implicit Euler: y after n steps is -g dt^2 n (n + 1) / 2.
    EXPECT_NEAR(falling->transform()->Position().y, -9.81f * 0.0004f * 50 * 51 / 2, 1e-3f);
    Vector3 forward = spinning->transform()->Forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);  // +Z turned a quarter about Up is +X
    EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
}

TEST_F(RigidbodyTest, MovesAndTeleports) {
    Rigidbody* car = Body("Car");
    car->SetIsKinematic(true);
    car->MovePosition({1, 2, 3});
    car->MoveRotation(Math::Euler(0, 90, 0));
    EXPECT_EQ(car->Position(), Vector3(0.0f));  // takes effect in the step
    Frames(1);
    EXPECT_EQ(car->transform()->Position(), Vector3(1, 2, 3));
    EXPECT_NEAR(Math::Angle(car->transform()->Rotation(), Math::Euler(0, 90, 0)), 0.0f, 1e-3f);

    // Unlike MovePosition this does not wait for a step. The frame after it shows that the earlier
    // target (1, 2, 3) does not come back.
    car->SetPosition({-5, 0, 0});
    EXPECT_EQ(car->transform()->Position(), Vector3(-5, 0, 0));
    Frames(1);
    EXPECT_EQ(car->Position(), Vector3(-5, 0, 0));

    // A velocity-driven body keeps its velocity while MoveRotation turns it.
    Rigidbody* loco = Body("Loco");
    loco->SetVelocity({0, 0, 2});
    loco->MoveRotation(Math::Euler(0, 180, 0));
    Frames(1);
    // One step at 2 units/s is 0.04 along world +Z, although the body now faces -Z: velocity is in
    // world space and does not turn with the body.
    EXPECT_NEAR(loco->Position().z, 0.04f, 1e-6f);
    EXPECT_NEAR(loco->transform()->Forward().z, -1.0f, 1e-4f);
}

// Each of the three bad writes gives one warning: the velocity, the move target and the transform
// itself.
TEST_F(RigidbodyTest, NotANumberLeavesTheBodyWhereItWas) {
    LogCapture log;
    Rigidbody* body = Body("Loco", {1, 0, 0});
    body->SetVelocity({std::nanf(""), 0, 0});
    body->MovePosition({0, std::nanf(""), 0});
    Frames(1);
    // This goes past the body's own setters. The next step finds it and puts the transform back to
    // the last good position.
    body->transform()->SetPosition({std::nanf(""), 0, 0});
    Frames(1);
    EXPECT_EQ(body->Position(), Vector3(1, 0, 0));
    EXPECT_EQ(body->transform()->Position(), Vector3(1, 0, 0));
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    // The body is still usable, and nothing of the bad velocity is left in it: one step leads from
    // 1 to 1.02.
    body->SetVelocity({1, 0, 0});
    Frames(1);
    EXPECT_NEAR(body->Position().x, 1.02f, 1e-6f);
}

TEST_F(RigidbodyTest, InterpolatedBodyGlidesBetweenStepsAndGameCodeMovesStillWin) {
    Rigidbody* loco = Body("Loco");
    loco->SetVelocity({1, 0, 0});
    loco->SetInterpolation(RigidbodyInterpolation::Interpolate);
    Rigidbody* plain = Body("Plain");
    plain->SetVelocity({1, 0, 0});

    // Frames of 0.01 s: a fixed step every second frame. The interpolated pose trails the simulated one by
    // up to a step, the plain body jumps at each step.
    std::vector<float> shown, simulated, jumping;
    // The body's position and the transform are sampled after each frame, including the frames in
    // which no step runs.
    for (int i = 0; i < 6; ++i) {
        Frames(1, 0.01);
        shown.push_back(loco->transform()->Position().x);
        simulated.push_back(loco->Position().x);
        jumping.push_back(plain->transform()->Position().x);
    }
    // The second frame runs the first step: the simulated x is 0.02 but the shown one is still 0.
    // The third runs none and shows 0.01, halfway between the two poses. The fourth steps to 0.04
    // and shows 0.02.
    const std::vector<float> expectedShown{0.0f, 0.0f, 0.01f, 0.02f, 0.03f, 0.04f};
    const std::vector<float> expectedSimulated{0.0f, 0.02f, 0.02f, 0.04f, 0.04f, 0.06f};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i], expectedShown[i], 1e-4f) << "frame " << i;
        EXPECT_NEAR(simulated[i], expectedSimulated[i], 1e-4f) << "frame " << i;
        EXPECT_NEAR(jumping[i], expectedSimulated[i], 1e-4f) << "frame " << i;
    }

    // Game code's write stands until the next step, which starts from it.
    loco->transform()->SetPosition({10, 0, 0});
    // No step falls in this frame, so interpolation must not pull the transform back towards 0.06.
    Frames(1, 0.01);
    EXPECT_NEAR(loco->transform()->Position().x, 10.0f, 1e-5f);
    // This frame does step. The simulated x goes from 10 to 10.02, and the glide starts again at
    // 10 rather than at the pose before the write.
    Frames(1, 0.01);
    EXPECT_NEAR(loco->Position().x, 10.02f, 1e-5f);
    EXPECT_NEAR(loco->transform()->Position().x, 10.0f, 1e-5f);
}

TEST_F(RigidbodyTest, TemplatesStayOutOfTheWorldAndTheirCopiesJoinIt) {
    LogCapture log;
    const char* json = R"({
        "type": "Template", "name": "Wagon",
        "root": {
            "name": "Wagon",
            "components": [
                { "type": "Rigidbody", "isKinematic": true, "interpolation": 1, "collisionDetectionMode": 2 },
                { "type": "BoxCollider", "size": [1, 0.5, 2], "center": [0, 0.25, 0] }
            ],
            "children": [
                { "name": "Nose", "position": [0, 0, 1],
                  "components": [ { "type": "SphereCollider", "radius": 0.3, "isTrigger": true } ] }
            ]
        }
    })";
    // The rest needs the template, so a failed load stops the test and prints the first log line
    // if there is one.
    ASSERT_EQ(AssetDatabase::LoadJson(json, "templates/Wagon.json"), 0) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    GameObject* wagonTemplate = AssetDatabase::FindTemplate("Wagon");
    ASSERT_NE(wagonTemplate, nullptr);
    // The template has two colliders, yet neither is counted.
    EXPECT_EQ(physics_->ColliderCount(), 0u);

    GameObject* wagon = Instantiate(wagonTemplate, Vector3(5, 0, 0), Math::Identity());
    auto* body = wagon->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematic());
    // The enum settings are plain numbers in the JSON: 1 is read as Interpolate, and 2 below as
    // ContinuousSpeculative.
    EXPECT_EQ(body->Interpolation(), RigidbodyInterpolation::Interpolate);
    EXPECT_EQ(body->GetCollisionDetectionMode(), CollisionDetectionMode::ContinuousSpeculative);
    EXPECT_EQ(wagon->GetComponent<BoxCollider>()->Size(), Vector3(1, 0.5f, 2));
    auto* nose = wagon->transform()->Find("Nose")->gameObject()->GetComponent<SphereCollider>();
    EXPECT_TRUE(nose->IsTrigger());
    // The copied nose must belong to the copied body, not to the one in the template.
    EXPECT_EQ(nose->AttachedRigidbody(), body);
    EXPECT_EQ(physics_->ColliderCount(), 2u);
    // The probe sits at the nose's centre and also touches the end of the box, which reaches z = 1
    // with its length of 2.
    std::vector<Collider*> found = Physics::OverlapSphere({5, 0, 1}, 0.1f);
    ASSERT_EQ(found.size(), 2u);  // nearest centre first: the nose, then the body box
    EXPECT_EQ(found[0], nose);

    DestroyImmediate(wagon);
    // Both colliders are gone at once, with no frame or sync in between.
    EXPECT_EQ(physics_->ColliderCount(), 0u);
    EXPECT_TRUE(Physics::OverlapSphere({5, 0, 1}, 0.1f).empty());
}

// A body added above colliders already in the world carries those of its active subtree (however deep, several
// on one object) and leaves a switched-off branch and colliders outside it alone.
TEST_F(RigidbodyTest, ABodyAddedAboveRegisteredCollidersCarriesItsActiveSubtree) {
    GameObject* cart = Object("Cart");
    GameObject* seat = Object("Seat");
    seat->transform()->SetParent(cart->transform(), false);
    GameObject* deep = Object("Deep");
    deep->transform()->SetParent(seat->transform(), false);
    auto* seatBox = seat->AddComponent<BoxCollider>();
    auto* deepBox = deep->AddComponent<BoxCollider>();
    auto* deepSphere = deep->AddComponent<SphereCollider>();
    GameObject* stowed = Object("Stowed");
    stowed->transform()->SetParent(cart->transform(), false);
    auto* stowedBox = stowed->AddComponent<BoxCollider>();
    // Switched off before the body exists, this branch cannot be picked up when the body is added,
    // only when it is switched on again.
    stowed->SetActive(false);
    auto* outside = Object("Outside")->AddComponent<BoxCollider>();
    // Puts the colliders into the world without a body first, so the body has to take over
    // existing ones.
    Physics::SyncTransforms();

    auto* body = cart->AddComponent<Rigidbody>();
    // No frame has run: the colliders are attached as soon as the body is added.
    for (Collider* c : std::vector<Collider*>{seatBox, deepBox, deepSphere}) EXPECT_EQ(c->AttachedRigidbody(), body);
    EXPECT_EQ(outside->AttachedRigidbody(), nullptr);
    stowed->SetActive(true);
    EXPECT_EQ(stowedBox->AttachedRigidbody(), body);

    body->MovePosition({0, 0, 5});
    Frames(1);
    // The seat box, both colliders of Deep and the stowed box have moved along. Everything started
    // at the origin, so only the outside box may remain there.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 0.1f).size(), 4u);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f), (std::vector<Collider*>{outside}));
}

// A box fitted after it was added counts with its new centre and size at once, as two separate changes do.
TEST_F(RigidbodyTest, ABoxGivenCentreAndSizeTogetherCountsAtOnce) {
    BoxCollider* together = Box("Together", {0, 0, 0}, Vector3(1.0f));
    BoxCollider* apart = Box("Apart", {10, 0, 0}, Vector3(1.0f));
    // The box now spans z = 1 to 5. No SyncTransforms follows, since changes to the shape itself
    // do not wait for one as transform moves do.
    together->SetCenterAndSize({0, 0, 3}, {1, 1, 4});
    apart->SetCenter({0, 0, 3});
    apart->SetSize({1, 1, 4});
    // The two probes need both changes: the new centre with the old size spans only 2.5 to 3.5,
    // and the new size at the old centre only -2 to 2.
    for (float z : {1.2f, 4.8f}) {
        EXPECT_EQ(Physics::OverlapSphere({0, 0, z}, 0.1f), (std::vector<Collider*>{together})) << z;
        EXPECT_EQ(Physics::OverlapSphere({10, 0, z}, 0.1f), (std::vector<Collider*>{apart})) << z;
    }
    // The new size alone would still cover the origin, so this shows that the centre moved too.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.1f).empty());
    EXPECT_EQ(together->Center(), apart->Center());
    EXPECT_EQ(together->Size(), apart->Size());
}
