#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

class TriggerTest : public PhysicsFixture {};

std::vector<std::string> LinesOf(const std::string& receiver) {
    std::vector<std::string> out;
    for (const std::string& line : TriggerLog()) {
        if (line.find(" " + receiver + " ") != std::string::npos) out.push_back(line);
    }
    return out;
}

// Lines ending in `text` ("Ball Enter Rail1" does not count "... Rail10").
int CountOf(const std::string& text) {
    int n = 0;
    for (const std::string& line : TriggerLog()) n += line.ends_with(text) ? 1 : 0;
    return n;
}

// Destroys every object named in `victims` from its first trigger callback.
class DestroyOnEnter : public Component {
public:
    std::vector<std::string> victims;
    void OnTriggerEnter(Collider&) override {
        for (const std::string& name : victims) {
            if (GameObject* go = FindGameObject(name)) DestroyImmediate(go);
        }
        victims.clear();
    }
};

}  // namespace

// A ball at 5 units/s (0.1 per step) along a row of 0.5-wide trigger boxes at x = 1, 2, 3. With radius 0.1 it
// touches box i from x = i - 0.35 to x = i + 0.35: enters after step 10i - 3, leaves after step 10i + 4.
TEST_F(TriggerTest, SphereAlongRowOfBoxesGetsEnterStayExitForEachInTurn) {
    for (int i = 1; i <= 3; ++i) {
        Box("Rail" + std::to_string(i), {float(i), 0, 0}, Vector3(0.5f))->gameObject()->AddComponent<TriggerRecorder>();
    }
    MovingSphere("Ball", {0, 0, 0}, 0.1f, {5, 0, 0});
    Frames(40);

    std::vector<std::string> expected;
    for (int i = 1; i <= 3; ++i) {
        std::string rail = "Rail" + std::to_string(i);
        int enterFrame = 10 * i - 4;  // frame f runs step f + 1
        int exitFrame = 10 * i + 3;
        expected.push_back(std::to_string(enterFrame) + " Ball Enter " + rail);
        for (int f = enterFrame + 1; f < exitFrame; ++f) expected.push_back(std::to_string(f) + " Ball Stay " + rail);
        expected.push_back(std::to_string(exitFrame) + " Ball Exit " + rail);
    }
    EXPECT_EQ(LinesOf("Ball"), expected);
    // The rail side hears the same contacts, just before the ball does (it was created first).
    EXPECT_EQ(LinesOf("Rail2").front(), "16 Rail2 Enter Ball");
    EXPECT_EQ(LinesOf("Rail2").back(), "23 Rail2 Exit Ball");
    EXPECT_EQ(TriggerLog().size(), 2 * expected.size());
}

// Rails whose transforms are written again without a change (a level piece given the scale it has, before and
// after the first step), and one truly moved: the ball meets each where it stands, at the same steps as untouched
// ones.
TEST_F(TriggerTest, RailsRewrittenInPlaceMeetTheBallAsUntouchedOnesAndAMovedOneWhereItWent) {
    std::vector<BoxCollider*> rails;
    for (int i = 1; i <= 3; ++i) {
        rails.push_back(Box("Rail" + std::to_string(i), {float(i), 0, 0}, Vector3(0.5f)));
        rails.back()->gameObject()->AddComponent<TriggerRecorder>();
    }
    rails[0]->transform()->SetLocalScale(Vector3(1.0f));
    rails[2]->transform()->SetPosition({2.5f, 0, 0});
    MovingSphere("Ball", {0, 0, 0}, 0.1f, {5, 0, 0});
    Frames(1);
    rails[1]->transform()->SetLocalScale(Vector3(1.0f));
    rails[0]->transform()->SetPosition({1, 0, 0});
    Frames(39);

    auto enterAndExit = [](int enterFrame, int exitFrame, const std::string& rail) {
        return std::vector<std::string>{std::to_string(enterFrame) + " Ball Enter " + rail,
                                        std::to_string(exitFrame) + " Ball Exit " + rail};
    };
    std::vector<std::string> seen;
    for (const std::string& line : LinesOf("Ball")) {
        if (line.find(" Stay ") == std::string::npos) seen.push_back(line);
    }
    std::vector<std::string> expected = enterAndExit(6, 13, "Rail1");
    for (const auto& lines : {enterAndExit(16, 23, "Rail2"), enterAndExit(21, 28, "Rail3")}) expected.insert(expected.end(), lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    EXPECT_EQ(seen, expected);
}

// 20 units/s with 0.02 s steps moves 0.4 per step; the triggers are 0.01 thick and the ball 0.1 across.
TEST_F(TriggerTest, FastContinuousBodyTouchesEveryThinTriggerOnceAndInOrder) {
    const int kTriggers = 25;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> turn(-40.0f, 40.0f);
    for (int i = 0; i < kTriggers; ++i) {
        BoxCollider* gate = Box("Gate" + std::to_string(i), {0.5f + 0.37f * i, 0, 0}, {0.01f, 1.0f, 10.0f});
        gate->transform()->SetRotation(Math::Euler(0, turn(random), 0));
    }
    MovingSphere("Fast", {0, 0, 0}, 0.05f, {20, 0, 0}, true);
    MovingSphere("Slow", {0, 0, 3.0f}, 0.05f, {20, 0, 0}, false);
    Frames(30);

    int lastEnterIndex = -1;
    for (const std::string& line : LinesOf("Fast")) {
        if (line.find(" Enter ") == std::string::npos) continue;
        int index = std::stoi(line.substr(line.find("Gate") + 4));
        EXPECT_EQ(index, lastEnterIndex + 1) << line;
        lastEnterIndex = index;
    }
    for (int i = 0; i < kTriggers; ++i) {
        std::string gate = " Gate" + std::to_string(i);
        EXPECT_EQ(CountOf("Fast Enter" + gate), 1) << gate;
        EXPECT_EQ(CountOf("Fast Exit" + gate), 1) << gate;
    }
    // The same run without sweeping misses gates: the scene really does tunnel.
    int slowEnters = 0;
    for (const std::string& line : LinesOf("Slow")) slowEnters += line.find(" Enter ") != std::string::npos ? 1 : 0;
    EXPECT_LT(slowEnters, kTriggers / 2);
}

// A sensor 1 unit ahead of a body spinning at 20 rad/s moves 0.4 per step along its circle; the sweep follows
// the body's turn, not just its (zero) translation.
TEST_F(TriggerTest, SensorOfATurningBodySweepsAlongTheTurn) {
    const int kGates = 10;
    for (int i = 0; i < kGates; ++i) {
        float degrees = 10.0f + 33.0f * i;
        float radians = degrees * Math::Deg2Rad;
        BoxCollider* gate = Box("Gate" + std::to_string(i), {std::sin(radians), 0, std::cos(radians)}, {0.01f, 0.5f, 1.0f});
        gate->transform()->SetRotation(Math::Euler(0, degrees, 0));
    }
    GameObject* turntable = Object("Swept");
    auto* body = turntable->AddComponent<Rigidbody>();
    body->SetAngularVelocity({0, 20, 0});
    body->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    turntable->AddComponent<TriggerRecorder>();
    GameObject* sensor = Object("Sensor");
    sensor->transform()->SetParent(turntable->transform(), false);
    sensor->transform()->SetLocalPosition({0, 0, 1});
    auto* sphere = sensor->AddComponent<SphereCollider>();
    sphere->SetRadius(0.05f);
    sphere->SetIsTrigger(true);
    Frames(15);  // 6 radians, past the last gate at 307 degrees
    for (int i = 0; i < kGates; ++i) {
        std::string gate = " Gate" + std::to_string(i);
        EXPECT_EQ(CountOf("Swept Enter" + gate), 1) << gate;
        EXPECT_EQ(CountOf("Swept Exit" + gate), 1) << gate;
    }
}

TEST_F(TriggerTest, CallbacksReachTheColliderObjectAndItsBodyObjectButNotContactsWithinTheBody) {
    Box("Rail", {0, 0, 0}, Vector3(1.0f))->gameObject()->AddComponent<TriggerRecorder>();
    GameObject* loco = Object("Loco", {0, 0, -5});
    loco->AddComponent<TriggerRecorder>();
    loco->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f));
    auto* body = loco->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    GameObject* sensor = Object("Sensor");
    sensor->transform()->SetParent(loco->transform(), false);
    sensor->transform()->SetLocalPosition({0, 0, 0.6f});  // overlaps the loco's own box
    sensor->AddComponent<SphereCollider>()->SetIsTrigger(true);
    sensor->AddComponent<TriggerRecorder>();
    Frames(2);
    EXPECT_TRUE(TriggerLog().empty());

    body->MovePosition({0, 0, -1.5f});  // the sensor reaches the rail, the loco's box does not
    Frames(1);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"2 Rail Enter Sensor", "2 Sensor Enter Rail", "2 Loco Enter Rail"}));
    EXPECT_EQ(sensor->GetComponent<Collider>()->AttachedRigidbody(), body);
}

TEST_F(TriggerTest, PairsCountOnlyWithARigidBodyAndAtLeastOneTrigger) {
    struct Side {
        bool trigger;
        bool body;
    };
    struct Case {
        Side a, b;
        bool contact;
    };
    const Case cases[] = {
        {{true, false}, {false, false}, false},  // static trigger, static solid
        {{true, false}, {true, false}, false},   // two static triggers
        {{false, true}, {false, false}, false},  // body solid, static solid
        {{true, true}, {true, false}, true},     // body trigger, static trigger
        {{false, true}, {true, false}, true},    // body solid, static trigger
        {{true, false}, {false, true}, true},    // static trigger, body solid
        {{false, true}, {false, true}, false},   // two solid bodies
        {{true, true}, {true, true}, true},      // two trigger bodies
    };
    const int count = static_cast<int>(std::size(cases));
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        for (bool first : {true, false}) {
            const Side& side = first ? c.a : c.b;
            std::string name = (first ? "A" : "B") + std::to_string(i);
            SphereCollider* s = Sphere(name, {first ? 0.0f : 0.5f, 0, 10.0f * i}, 0.5f, side.trigger);
            s->gameObject()->AddComponent<TriggerRecorder>();
            if (side.body) s->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
        }
    }
    Frames(1);
    for (int i = 0; i < count; ++i) {
        std::string a = "A" + std::to_string(i), b = "B" + std::to_string(i);
        EXPECT_EQ(CountOf(a + " Enter " + b), cases[i].contact ? 1 : 0) << "case " << i;
        EXPECT_EQ(CountOf(b + " Enter " + a), cases[i].contact ? 1 : 0) << "case " << i;
    }
}

TEST_F(TriggerTest, IgnoredPairsStaySilentUntilIgnoringEnds) {
    BoxCollider* rail = Box("Rail", {1, 0, 0}, Vector3(0.5f));
    Rigidbody* ball = MovingSphere("Ball", {0, 0, 0}, 0.1f, {5, 0, 0});
    auto* ballCollider = ball->GetComponent<Collider>();
    Physics::IgnoreCollision(rail, ballCollider);
    EXPECT_TRUE(Physics::GetIgnoreCollision(ballCollider, rail));
    Frames(10);  // the ball is inside the rail from step 7 on
    EXPECT_TRUE(TriggerLog().empty());

    Physics::IgnoreCollision(rail, ballCollider, false);
    Frames(1);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"10 Ball Enter Rail"}));
}

TEST_F(TriggerTest, SwitchedOffColliderSendsNoExitAndSwitchedOnAgainSendsANewEnter) {
    BoxCollider* rail = Box("Rail", {0, 0, 0}, Vector3(1.0f));
    rail->gameObject()->AddComponent<TriggerRecorder>();
    MovingSphere("Ball", {0, 0, 0}, 0.2f, {0, 0, 0});
    Frames(2);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"0 Rail Enter Ball", "0 Ball Enter Rail", "1 Rail Stay Ball",
                                                      "1 Ball Stay Rail"}));
    TriggerLog().clear();

    rail->SetEnabled(false);
    Frames(2);
    EXPECT_TRUE(TriggerLog().empty());
    rail->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"4 Rail Enter Ball", "4 Ball Enter Rail"}));
    TriggerLog().clear();

    rail->gameObject()->SetActive(false);
    Frames(1);
    rail->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"6 Rail Enter Ball", "6 Ball Enter Rail"}));
}

// Three overlapping trigger balls on bodies, two of them in one ignore group, and a rail over them all: the
// group's pair stays silent, every other pair meets, and a copy of a member starts outside the group.
TEST_F(TriggerTest, AnIgnoreGroupSilencesItsMembersAmongThemselvesOnly) {
    BoxCollider* rail = Box("Rail", {0, 0, 0}, Vector3(2.0f));
    rail->gameObject()->AddComponent<TriggerRecorder>();
    const uint32_t group = Physics::NewIgnoreGroup();
    EXPECT_NE(group, 0u);
    EXPECT_NE(Physics::NewIgnoreGroup(), group);
    std::vector<Collider*> balls;
    for (const char* name : {"A", "B", "C"}) {
        Rigidbody* body = MovingSphere(name, {0, 0, 0}, 0.3f, {0, 0, 0});
        body->SetIsKinematic(true);
        balls.push_back(body->GetComponent<Collider>());
    }
    balls[0]->SetIgnoreGroup(group);
    balls[1]->SetIgnoreGroup(group);
    EXPECT_TRUE(Physics::GetIgnoreCollision(balls[0], balls[1]));
    EXPECT_FALSE(Physics::GetIgnoreCollision(balls[0], balls[2]));
    EXPECT_FALSE(Physics::GetIgnoreCollision(balls[2], rail));
    Frames(1);
    EXPECT_EQ(CountOf("A Enter B") + CountOf("B Enter A"), 0);
    for (const char* pair : {"A Enter C", "C Enter A", "B Enter C", "C Enter B", "A Enter Rail", "B Enter Rail",
                             "C Enter Rail", "Rail Enter A", "Rail Enter B", "Rail Enter C"}) {
        EXPECT_EQ(CountOf(pair), 1) << pair;
    }

    GameObject* copy = Instantiate(balls[0]->gameObject());
    copy->SetName("Copy");
    EXPECT_EQ(copy->GetComponent<Collider>()->IgnoreGroup(), 0u);
    Frames(1);
    EXPECT_EQ(CountOf("Copy Enter A"), 1);
    EXPECT_EQ(CountOf("Copy Enter B"), 1);
}

// A resting contact is carried from step to step; each of these changes must end it at the next step.
TEST_F(TriggerTest, ChangesToARestingContactEndIt) {
    struct Case {
        const char* what;
        std::function<void(BoxCollider& rail, Rigidbody& ball)> change;
    };
    const Case cases[] = {
        {"trigger switched off", [](BoxCollider& rail, Rigidbody&) { rail.SetIsTrigger(false); }},
        {"pair ignored", [](BoxCollider& rail, Rigidbody& ball) { Physics::IgnoreCollision(&rail, ball.GetComponent<Collider>()); }},
        {"both joined one ignore group",
         [](BoxCollider& rail, Rigidbody& ball) {
             const uint32_t group = Physics::NewIgnoreGroup();
             rail.SetIgnoreGroup(group);
             ball.GetComponent<Collider>()->SetIgnoreGroup(group);
         }},
        {"rail moved away", [](BoxCollider& rail, Rigidbody&) { rail.transform()->SetPosition({3, 0, 0}); }},
        {"rail shrunk", [](BoxCollider& rail, Rigidbody&) { rail.SetCenter({0.9f, 0, 0}); rail.SetSize(Vector3(0.1f)); }},
        {"body switched off", [](BoxCollider&, Rigidbody& ball) { ball.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        BoxCollider* rail = Box("Rail", {0, 0, 0}, Vector3(1.0f));
        SphereCollider* ball = Sphere("Ball", {0, 0, 0}, 0.2f, false);
        ball->gameObject()->AddComponent<TriggerRecorder>();
        auto* body = ball->gameObject()->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        Frames(3);
        c.change(*rail, *body);
        Frames(2);
        EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"0 Ball Enter Rail", "1 Ball Stay Rail", "2 Ball Stay Rail",
                                                          "3 Ball Exit Rail"}))
            << c.what;
    }
}

TEST_F(TriggerTest, CollidersDestroyedDuringCallbacksNeverAppearInLaterOnes) {
    BoxCollider* rail = Box("Rail", {0, 0, 0}, Vector3(1.0f));
    rail->gameObject()->AddComponent<TriggerRecorder>();
    rail->gameObject()->AddComponent<DestroyOnEnter>()->victims = {"Ball1", "Ball2"};
    MovingSphere("Ball1", {0, 0, 0}, 0.2f, {0, 0, 0});
    MovingSphere("Ball2", {0.1f, 0, 0}, 0.2f, {0, 0, 0});
    Frames(3);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"0 Rail Enter Ball1"}));
    EXPECT_EQ(physics_->ContactCount(), 0u);
    EXPECT_EQ(physics_->ColliderCount(), 1u);
}

TEST_F(TriggerTest, TransformWrittenByGameCodeTeleportsWithoutSweeping) {
    Box("Gate", {2.5f, 0, 0}, {0.01f, 1, 1});
    Rigidbody* ball = MovingSphere("Ball", {0, 0, 0}, 0.1f, {0, 0, 0});
    Frames(1);
    ball->transform()->SetPosition({5, 0, 0});
    Frames(2);
    EXPECT_TRUE(TriggerLog().empty());
    EXPECT_EQ(ball->Position(), Vector3(5, 0, 0));

    // A static trigger moved onto the resting ball is touched at the next step.
    BoxCollider* crate = Box("Crate", {0, 0, 0}, Vector3(0.5f));
    Frames(1);
    crate->transform()->SetPosition({5, 0, 0});
    Frames(1);
    EXPECT_EQ(TriggerLog(), (std::vector<std::string>{"4 Ball Enter Crate"}));
}

TEST_F(TriggerTest, SameSceneGivesTheSameCallbacksRunAfterRun) {
    auto run = [this]() {
        TearDown();
        SetUp();
        std::mt19937 random(99);
        std::uniform_real_distribution<float> coord(-4.0f, 4.0f);
        std::uniform_real_distribution<float> speed(-6.0f, 6.0f);
        for (int i = 0; i < 60; ++i) {
            BoxCollider* box = Box("Box" + std::to_string(i), {coord(random), 0, coord(random)}, {0.3f, 0.5f, 0.3f});
            box->gameObject()->AddComponent<TriggerRecorder>();
        }
        for (int i = 0; i < 8; ++i) {
            MovingSphere("Mover" + std::to_string(i), {coord(random), 0, coord(random)}, 0.25f,
                         {speed(random), 0, speed(random)}, i % 2 == 0);
        }
        Frames(60);
        return TriggerLog();
    };
    std::vector<std::string> first = run();
    std::vector<std::string> second = run();
    EXPECT_GT(first.size(), 50u);
    EXPECT_EQ(first, second);
}
