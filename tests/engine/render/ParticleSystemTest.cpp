// Particle systems: emission by bursts and rate, lifetimes, looping, play and stop with children, shapes,
// size and colour over life, loading from templates and copying, scaled time; and the billboards on screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RenderTestSupport.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Runs particle systems on simulated frames and compares their counts, clocks and particles with
// values known beforehand. A test configures its system through a callback, then advances the
// engine by frames or seconds; starting a system emits nothing until a frame runs. Most
// expectations rest on margins, with checks placed clearly before and after the moment when
// something is due. Other tests evaluate the life curves on a hand-made particle, load systems
// from JSON templates, or draw billboards and read pixels back.
class ParticleSystemTest : public testing_support::EngineFixture {
protected:
    // A system on a new object, configured by `setup` while stopped and empty, then played.
    ParticleSystem* MakeSystem(const std::function<void(ParticleSystem&)>& setup, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create("Effect");
        // The false keeps the child's own local pose when it joins the parent.
        if (parent) go->transform()->SetParent(parent->transform(), false);
        auto* system = go->AddComponent<ParticleSystem>();
        system->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        // With the continuous rate off, a test that sets just bursts can count exactly their
        // particles. Setup runs afterwards and may turn the rate on again.
        system->emission.rateOverTime = 0.0f;
        setup(*system);
        // Children are left out, so a test that builds a hierarchy starts each system on its own.
        system->Play(false);
        return system;
    }
};

TEST_F(ParticleSystemTest, BurstsEmitTheirCountWhenTheCycleReachesThem) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.duration = 2.0f;
        // The lifetime outlasts the test, so no deaths disturb the counts, and the two-second
        // cycle does not come round to fire the first burst again.
        s.main.startLifetime = 5.0f;
        s.emission.bursts = {{0.0f, 12}, {0.5f, 5}};
    });
    // The burst at time 0 is emitted by the first simulated frame.
    Frames(1);
    EXPECT_EQ(system->particleCount(), 12);
    // The clock is now a little over 0.4 s, short of the second burst at 0.5 s.
    RunFor(0.4);
    EXPECT_EQ(system->particleCount(), 12);
    // At about 0.6 s the second burst has fired: 12 + 5 = 17.
    RunFor(0.2);
    EXPECT_EQ(system->particleCount(), 17);
}

TEST_F(ParticleSystemTest, RateOverTimeEmitsThatManyPerSecond) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.duration = 1.0f;
        s.main.loop = false;
        s.main.startLifetime = 5.0f;
        s.emission.rateOverTime = 30.0f;
    });
    // Running twice the duration also checks that emission ends with the cycle: 30 per second for
    // 1 s is 30, where 60 would mean that it went on. The tolerance of one covers rounding at
    // frame steps.
    RunFor(2.0);
    EXPECT_NEAR(system->particleCount(), 30, 1);
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmission) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.startLifetime = 5.0f;
        s.main.maxParticles = 7;
        s.emission.bursts = {{0.0f, 50}};
    });
    // The second frame checks that the rest of the burst is dropped and not emitted later.
    Frames(2);
    EXPECT_EQ(system->particleCount(), 7);
}

TEST_F(ParticleSystemTest, ParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.duration = 0.1f;
        s.main.loop = false;
        // Equal bounds take the randomness out of the range, so all ten particles die together.
        s.main.startLifetime = MinMaxCurve(0.5f, 0.5f);
        s.emission.bursts = {{0.0f, 10}};
    });
    // The 0.1 s cycle is long over at 0.45 s, so the system counts as alive because of its
    // particles alone.
    RunFor(0.45);
    EXPECT_EQ(system->particleCount(), 10);
    EXPECT_TRUE(system->IsAlive());
    // At about 0.55 s the 0.5 s lifetime has passed. With no particles and no cycle left, the
    // system also stops playing by itself.
    RunFor(0.1);
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FALSE(system->IsAlive());
    EXPECT_FALSE(system->isPlaying());
}

TEST_F(ParticleSystemTest, OnlyALoopingSystemGoesOnAfterItsDuration) {
    struct Case {
        bool loop;
        bool aliveAfterThreeCycles;
        int burstsFired;
    };
    for (const Case& c : {Case{false, false, 1}, Case{true, true, 4}}) {
        SCOPED_TRACE(c.loop ? "looping" : "not looping");
        ParticleSystem* system = MakeSystem([&](ParticleSystem& s) {
            s.main.duration = 0.5f;
            s.main.loop = c.loop;
            // Particles must be gone before the next burst for the counting below to work: those
            // born at 0.1 s die at about 0.3 s, and the next burst comes at 0.6 s.
            s.main.startLifetime = 0.2f;
            s.emission.bursts = {{0.1f, 3}};
        });
        int fired = 0;
        int previous = 0;
        for (int frame = 0; frame < 100; ++frame) {  // 1.67 s: bursts at 0.1, 0.6, 1.1 and 1.6
            Frames(1);
            // A rise in the count marks a burst. The fall to zero between bursts makes the next
            // one visible as a new rise.
            if (system->particleCount() > previous) ++fired;
            previous = system->particleCount();
        }
        EXPECT_EQ(fired, c.burstsFired);
        // The run covers 1.67 / 0.5, a little over three cycles. The looping system is still
        // going, while the other had its single burst and finished.
        EXPECT_EQ(system->IsAlive(), c.aliveAfterThreeCycles);
        EXPECT_EQ(system->isPlaying(), c.loop);
    }
}

TEST_F(ParticleSystemTest, ScaledTimeZeroFreezesParticles) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.duration = 1.0f;
        s.main.loop = false;
        s.main.startLifetime = 0.5f;
        s.main.startSpeed = 2.0f;
        s.emission.bursts = {{0.0f, 4}};
    });
    RunFor(0.2);
    // This is a copy and not a reference, because the comparison needs the values from before the
    // later frames.
    const ParticleSystem::Particle before = system->particles().front();
    Time::setTimeScale(0.0f);
    // Five seconds would be ten lifetimes if particles aged by unscaled time.
    RunFor(5.0);
    // Fatal, because front() must not be called on an empty list.
    ASSERT_EQ(system->particleCount(), 4);
    EXPECT_FLOAT_EQ(system->particles().front().age, before.age);
    EXPECT_EQ(system->particles().front().position, before.position);
    // The system's own clock stops along with the particles' ages.
    EXPECT_NEAR(system->time(), 0.2f, 1e-4f);
    Time::setTimeScale(1.0f);
    // Ageing resumes from 0.2 s, so the particles reach 0.6 s and pass their 0.5 s lifetime.
    RunFor(0.4);
    EXPECT_EQ(system->particleCount(), 0);
}

TEST_F(ParticleSystemTest, PlayAndStopReachChildrenInactiveOnesIncluded) {
    auto idle = [](ParticleSystem& s) {
        s.main.playOnAwake = false;
        s.main.startLifetime = 5.0f;
        s.emission.bursts = {{0.0f, 2}};
    };
    ParticleSystem* root = MakeSystem(idle);
    // No frame has run since MakeSystem played it, so stopping here leaves a system without
    // particles. The same goes for the two children.
    root->Stop(false);
    ParticleSystem* child = MakeSystem(idle, root->gameObject());
    child->Stop(false);
    ParticleSystem* hidden = MakeSystem(idle, root->gameObject());
    hidden->Stop(false);
    hidden->gameObject()->SetActive(false);
    EXPECT_FALSE(root->IsAlive());

    root->Play(false);
    EXPECT_FALSE(child->isPlaying());
    // The root is already playing, but the call still has to reach the children.
    root->Play();
    EXPECT_TRUE(child->isPlaying());
    // An inactive object's system can be marked as playing; it just does not advance until its
    // object does.
    EXPECT_TRUE(hidden->isPlaying());
    Frames(1);
    EXPECT_EQ(child->particleCount(), 2);
    EXPECT_EQ(hidden->particleCount(), 0) << "an inactive object does not simulate";

    // This clears the root alone. IsAlive(false) then looks at the root by itself, while the
    // default also asks the children.
    root->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(root->IsAlive(false));
    EXPECT_TRUE(root->IsAlive()) << "the children still emit";
    // Emission ends in the whole hierarchy, but the child's two particles have a 5 s lifetime and
    // keep it alive.
    root->Stop();
    EXPECT_TRUE(root->IsAlive()) << "stopping lets the live particles finish";
    root->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(root->IsAlive());
}

TEST_F(ParticleSystemTest, PlayingAgainDoesNotRestartTheCycle) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.duration = 1.0f;
        s.main.startLifetime = 5.0f;
        s.emission.bursts = {{0.0f, 3}};
    });
    RunFor(0.5);
    system->Play();
    RunFor(0.2);
    // A restart would fire the burst at time 0 again and give 6 particles, and the clock would
    // read about 0.2 instead of 0.7.
    EXPECT_EQ(system->particleCount(), 3);
    EXPECT_NEAR(system->time(), 0.7f, 0.02f);
}

TEST_F(ParticleSystemTest, ShapesAimTheirParticles) {
    struct Case {
        ParticleSystemShapeType shape;
        float minUpward;   // least cosine between a velocity and local up
        bool someDownward;
    };
    // A direction at most 25 degrees off the axis has a cosine of at least about 0.906. The small
    // allowance absorbs rounding.
    const float cone25 = std::cos(25.0f * Math::Deg2Rad) - 1e-4f;
    for (const Case& c : {Case{ParticleSystemShapeType::Cone, cone25, false},
                          Case{ParticleSystemShapeType::Hemisphere, 0.0f, false},
                          Case{ParticleSystemShapeType::Sphere, -1.0f, true}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        ParticleSystem* system = MakeSystem([&](ParticleSystem& s) {
            s.shape.shapeType = c.shape;
            s.shape.angle = 25.0f;
            s.shape.radius = 0.5f;
            s.main.startSpeed = 3.0f;
            s.main.startLifetime = 5.0f;
            // With 200 random directions, a sphere is practically certain to send at least one
            // particle clearly downwards.
            s.emission.bursts = {{0.0f, 200}};
        });
        Frames(1);
        bool downward = false;
        for (const auto& p : system->particles()) {
            EXPECT_NEAR(glm::length(p.velocity), 3.0f, 1e-3f);
            float upward = glm::dot(glm::normalize(p.velocity), kUp);
            EXPECT_GE(upward, c.minUpward);
            // The threshold of -0.1 keeps nearly level directions from counting as downward.
            downward = downward || upward < -0.1f;
            // Velocity is constant here, so stepping back by velocity times age gives the birth
            // position. The object stands at the origin, so its length is the distance from the
            // emitter.
            EXPECT_LE(glm::length(p.position - p.velocity * p.age), 0.5f + 1e-3f) << "born inside the radius";
        }
        EXPECT_EQ(downward, c.someDownward);
    }
}

TEST_F(ParticleSystemTest, SizeAndColourFollowTheirKeysOverLife) {
    ParticleSystem* system = MakeSystem([](ParticleSystem& s) {
        s.main.startSize = 2.0f;
        s.main.startColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
        // Key times are fractions of the particle's lifetime, and key values multiply the starting
        // size or colour.
        s.sizeOverLifetime.size = {{0.0f, 1.0f}, {1.0f, 0.0f}};
        s.colorOverLifetime.color = {{0.0f, Color(1, 1, 1, 1)}, {0.5f, Color(1, 1, 1, 1)}, {1.0f, Color(0, 0, 0, 0)}};
    });
    // SizeOf and ColorOf depend on the particle passed in and the system's settings, so a
    // hand-made particle tests them without simulating.
    ParticleSystem::Particle p;
    p.lifetime = 2.0f;
    p.startSize = 2.0f;
    struct Case {
        float age;
        float size;
        float alpha;
        float green;
    };
    // Age 1.5 of 2 is 0.75 of the life. Size is 2 * (1 - 0.75) = 0.5. Alpha is halfway between the
    // keys at 0.5 and 1, so 0.5, and green is 0.5 * 0.5 = 0.25.
    for (const Case& c : {Case{0.0f, 2.0f, 1.0f, 0.5f}, Case{1.0f, 1.0f, 1.0f, 0.5f}, Case{1.5f, 0.5f, 0.5f, 0.25f},
                          Case{2.0f, 0.0f, 0.0f, 0.0f}}) {
        p.age = c.age;
        EXPECT_FLOAT_EQ(system->SizeOf(p), c.size) << c.age;
        EXPECT_FLOAT_EQ(system->ColorOf(p).a, c.alpha) << c.age;
        EXPECT_FLOAT_EQ(system->ColorOf(p).g, c.green) << c.age;
    }
    // Without keys the start values apply unchanged. The particle is still at age 2, where the
    // keys gave zero, so the full size can only come from their absence.
    system->sizeOverLifetime.size.clear();
    system->colorOverLifetime.color.clear();
    EXPECT_FLOAT_EQ(system->SizeOf(p), 2.0f);
    EXPECT_EQ(system->ColorOf(p), system->main.startColor);
}

// Enumerations are stored as numbers: the test below expects mode 1 to load as TwoConstants and
// shapeType 1 as Hemisphere, so renumbering either enum would change what such files mean.
constexpr const char* kSparksTemplate = R"({
  "type": "Template", "name": "Sparks",
  "root": { "name": "Sparks", "components": [ { "type": "ParticleSystem",
    "main": { "duration": 1.5, "loop": false, "playOnAwake": true,
              "startLifetime": { "mode": 1, "constantMin": 0.5, "constantMax": 1.5 },
              "startSpeed": { "constant": 4 }, "startSize": { "constant": 0.25 }, "startColor": [1, 0.6, 0.1, 1] },
    "emission": { "rateOverTime": 0, "bursts": [ { "time": 0, "count": 24 } ] },
    "shape": { "shapeType": 1, "radius": 0.2 },
    "sizeOverLifetime": { "size": [ { "time": 0, "value": 1 }, { "time": 1, "value": 0 } ] },
    "colorOverLifetime": { "color": [ { "time": 0, "color": [1, 1, 1, 1] }, { "time": 1, "color": [1, 1, 1, 0] } ] }
  } ] }
})";

TEST_F(ParticleSystemTest, TemplateLoadsAndItsCopyKeepsTheSettingsAndPlaysOnAwake) {
    ASSERT_EQ(AssetDatabase::LoadJson(kSparksTemplate, "templates/effects/Sparks.json"), 0);
    GameObject* tmpl = AssetDatabase::FindTemplate("Sparks");
    ASSERT_NE(tmpl, nullptr);
    auto* original = tmpl->GetComponent<ParticleSystem>();
    ASSERT_NE(original, nullptr);
    // The template asks for playOnAwake, yet that takes effect in its copies, as the check on the
    // instance further down shows.
    EXPECT_FALSE(original->isPlaying()) << "templates never play";

    GameObject* copy = Instantiate(tmpl);
    auto* system = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_FLOAT_EQ(system->main.duration, 1.5f);
    EXPECT_FALSE(system->main.loop);
    EXPECT_EQ(system->main.startLifetime.mode, ParticleSystemCurveMode::TwoConstants);
    EXPECT_FLOAT_EQ(system->main.startLifetime.constantMin, 0.5f);
    EXPECT_FLOAT_EQ(system->main.startLifetime.constantMax, 1.5f);
    EXPECT_FLOAT_EQ(system->main.startSpeed.constant, 4.0f);
    EXPECT_EQ(system->main.startColor, Color(1, 0.6f, 0.1f, 1));
    ASSERT_EQ(system->emission.bursts.size(), 1u);
    EXPECT_EQ(system->emission.bursts[0].count, 24);
    EXPECT_EQ(system->shape.shapeType, ParticleSystemShapeType::Hemisphere);
    EXPECT_EQ(system->sizeOverLifetime.size.size(), 2u);
    EXPECT_EQ(system->colorOverLifetime.color.size(), 2u);
    EXPECT_TRUE(system->isPlaying());

    Frames(1);
    ASSERT_EQ(system->particleCount(), 24);
    // The lifetime is drawn for each particle between the two constants.
    for (const auto& p : system->particles()) {
        EXPECT_GE(p.lifetime, 0.5f);
        EXPECT_LE(p.lifetime, 1.5f);
    }
    // A copy of a live system takes its settings, not its particles.
    GameObject* second = Instantiate(copy);
    auto* secondSystem = second->GetComponent<ParticleSystem>();
    EXPECT_EQ(secondSystem->emission.bursts[0].count, 24);
    // Checked before another frame runs, because the copy would then emit a burst of its own.
    EXPECT_EQ(secondSystem->particleCount(), 0);
}

TEST_F(ParticleSystemTest, AWrongFieldIsNamedWithItsFile) {
    LogCapture log;
    const char* json = R"({ "type": "Template", "name": "Bad", "root": { "name": "Bad", "components": [
        { "type": "ParticleSystem", "main": { "duration": "long", "lifetime": 2 } } ] } })";
    // The value of the wrong type and the unknown field are both reported from one load; the first
    // does not end the reading.
    EXPECT_GT(AssetDatabase::LoadJson(json, "templates/effects/Bad.json"), 0);
    EXPECT_TRUE(log.Contains("templates/effects/Bad.json")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_TRUE(log.Contains("duration"));
    EXPECT_TRUE(log.Contains("lifetime"));
    ASSERT_NE(AssetDatabase::FindTemplate("Bad"), nullptr);
    // The template is still registered, and the unreadable duration leaves the default of 5 in
    // place.
    EXPECT_FLOAT_EQ(AssetDatabase::FindTemplate("Bad")->GetComponent<ParticleSystem>()->main.duration, 5.0f);
}

// --- on screen ----------------------------------------------------------------------------------

class ParticleRendering : public render_test::RenderFixture {};

TEST_F(ParticleRendering, BillboardsDrawInOneCallPerSystemAndNothingWhenIdle) {
    MakeCamera(Color::Black());
    Render();
    // Later counts are taken relative to a view without particles, so the fixture's own draw calls
    // do not matter.
    const int baseline = render_->stats().drawCalls;

    auto makeBurst = [&](const Vector3& position, const Color& color) {
        GameObject* go = GameObject::Create("Puff");
        go->transform()->SetPosition(position);
        auto* s = go->AddComponent<ParticleSystem>();
        s->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        s->emission.rateOverTime = 0.0f;
        // Without speed or radius, all five particles stay stacked on the object's position, which
        // gives the pixels below a known colour.
        s->main.startSpeed = 0.0f;
        s->main.startLifetime = 5.0f;
        s->main.startSize = 1.5f;
        s->main.startColor = color;
        s->shape.radius = 0.0f;
        s->emission.bursts = {{0.0f, 5}};
        s->Play();
        return s;
    };
    ParticleSystem* left = makeBurst({-1.0f, 0.0f, 0.0f}, Color(1, 0.5f, 0, 1));
    makeBurst({1.0f, 0.0f, 0.0f}, Color(0, 0, 1, 1));
    Render();
    EXPECT_EQ(render_->stats().drawCalls, baseline + 2);
    // Each of the two systems draws its five particles as instances of one call: 2 * 5 = 10.
    EXPECT_EQ(render_->stats().instances, 10);
    // Screen right is world +X when looking along +Z.
    // One unit off centre at five units' distance is about a quarter of this narrow view's width.
    EXPECT_TRUE(render_test::Near(At(0.24f, 0.5f), 255, 128, 0, 4)) << At(0.24f, 0.5f);
    EXPECT_TRUE(render_test::Near(At(0.76f, 0.5f), 0, 0, 255, 4)) << At(0.76f, 0.5f);
    // The billboards reach 0.75 from their centres, so this point near the edge shows the
    // background.
    EXPECT_TRUE(render_test::Near(At(0.5f, 0.9f), 0, 0, 0)) << At(0.5f, 0.9f);

    left->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    Render();
    // The cleared system must not issue an empty draw call, so one call above the baseline remains
    // for the other system.
    EXPECT_EQ(render_->stats().drawCalls, baseline + 1);
    EXPECT_TRUE(render_test::Near(At(0.24f, 0.5f), 0, 0, 0)) << At(0.24f, 0.5f);
}

}  // namespace
