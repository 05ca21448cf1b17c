// The play field's ambient animations: bouncing arrows, pulsing scales, the sea wave and material gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ArrowAnimator.h"
#include "AutoDegrade.h"
#include "GameSetting.h"
#include "GameSettingsManager.h"
#include "LevelManager.h"
#include "ScaleAnimator.h"
#include "SeaAnimator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Vector3;

// Largest distance accepted between a computed and an expected vector or colour. The tests build
// small scenes in code, advance them by whole frames of 1/60 second and compare positions, scales
// or material colours with values worked out by hand. Arrow and pulse tests share one fixture,
// while the sea and the gradients have their own with helpers that assemble the component under
// test. Fields are generally set between adding a component and running the first frame, so that
// the first update already sees them.
constexpr float kTolerance = 1e-3f;

::testing::AssertionResult NearVector(const Vector3& got, const Vector3& expected) {
    if (glm::length(got - expected) < kTolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), expected ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class AmbientAnimators : public testing_support::EngineFixture {
protected:
    // The start position is placed before the component is added, so the animator finds it as its
    // home. Axis and direction follow, but still before the first frame.
    ArrowAnimator* MakeArrow(ArrowAnimator::BounceAxis axis, bool inverted) {
        GameObject* arrow = GameObject::Create("Arrow");
        arrow->transform()->SetLocalPosition(kArrowStart);
        ArrowAnimator* animator = arrow->AddComponent<ArrowAnimator>();
        animator->bounceAxis = axis;
        animator->invertBounceDirection = inverted;
        return animator;
    }
    // Registers a settings asset from JSON and makes it current through a GameSettingsManager. The
    // ASSERT leaves only this helper, not the calling test.
    void UseArrowSettings(const std::string& name, float speed, float distance) {
        const std::string json = R"({ "type": "GameSetting", "name": ")" + name + R"(", "requireNetworkToPlay": false,
            "arrowMoveSpeed": )" + std::to_string(speed) + R"(, "arrowBounceDistance": )" + std::to_string(distance) + " }";
        ASSERT_EQ(engine::AssetDatabase::LoadJson(json, "data/" + name + ".json"), 0);
        GameObject* go = GameObject::Create("Settings");
        // Kept inactive while the component is added, so gameSettings is already filled when the
        // manager is activated.
        go->SetActive(false);
        go->AddComponent<GameSettingsManager>()->gameSettings = engine::AssetDatabase::Load<GameSetting>(name);
        go->SetActive(true);
    }

    // Non-zero and different on each axis, so a bounce measured from the origin or applied to the
    // wrong axis would show.
    static constexpr Vector3 kArrowStart{1.0f, 2.0f, 3.0f};
};

// With the built-in speed 3 and distance 0.5 the arrow goes out and back once every 1/3 second.
TEST_F(AmbientAnimators, ArrowBouncesOutAndBackAlongItsAxis) {
    using Axis = ArrowAnimator::BounceAxis;
    struct Case {
        Axis axis;
        bool inverted;
        int frames;  // of 1/60 s
        Vector3 offset;
    };
    // At speed 3 a frame moves the arrow 3 / 60 = 0.05 units. Five frames give 0.25, ten reach the
    // distance 0.5, fifteen are back at 0.25 and twenty are home; frame 25 is then five frames
    // into the second bounce.
    const Case cases[] = {
        {Axis::Z, false, 5, {0, 0, 0.25f}},    // on its way out
        {Axis::Z, false, 10, {0, 0, 0.5f}},    // at the far end
        {Axis::Z, false, 15, {0, 0, 0.25f}},   // coming back
        {Axis::Z, false, 20, {0, 0, 0}},       // home again
        {Axis::X, true, 10, {-0.5f, 0, 0}},    // inverted: out to -distance
        {Axis::X, true, 15, {-0.25f, 0, 0}},
        {Axis::Y, false, 25, {0, 0.25f, 0}},   // second bounce
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("axis " + std::to_string(static_cast<int>(c.axis)) + " inverted " + std::to_string(c.inverted) +
                     " frames " + std::to_string(c.frames));
        ArrowAnimator* arrow = MakeArrow(c.axis, c.inverted);
        Frames(c.frames);
        EXPECT_TRUE(NearVector(arrow->transform()->LocalPosition(), kArrowStart + c.offset));
        // Each case starts with a new arrow, so its frame count begins at zero.
        engine::DestroyImmediate(arrow->gameObject());
    }
}

TEST_F(AmbientAnimators, ArrowSwitchedOffAndOnRestartsFromItsStart) {
    ArrowAnimator* arrow = MakeArrow(ArrowAnimator::BounceAxis::Z, false);
    // Seven frames put the arrow 0.35 out, so being parked at its start is a real change.
    Frames(7);
    arrow->gameObject()->SetActive(false);
    // No frame is run between switching off and this check, so the reset must happen during the
    // deactivation itself.
    EXPECT_TRUE(NearVector(arrow->transform()->LocalPosition(), kArrowStart)) << "parked at its start while hidden";
    arrow->gameObject()->SetActive(true);
    Frames(5);
    // Five frames at 0.05 give 0.25. Had the bounce resumed from frame seven, the arrow would be
    // at frame twelve, on its way back at 0.4.
    EXPECT_TRUE(NearVector(arrow->transform()->LocalPosition(), kArrowStart + Vector3(0, 0, 0.25f)))
        << "the bounce starts over";
}

TEST_F(AmbientAnimators, ArrowAndPulseStopForGoodWhenTheLevelEnds) {
    struct Case {
        const char* end;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*raise)();
    };
    const Case cases[] = {
        {"victory", [] { LevelManager::OnLevelVictoryEvent.Raise(true); }},
        {"defeat", [] { LevelManager::OnLevelDefeatEvent.Raise(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        ArrowAnimator* arrow = MakeArrow(ArrowAnimator::BounceAxis::Z, false);
        ScaleAnimator* pulse = GameObject::Create("Pulse")->AddComponent<ScaleAnimator>();
        // Four frames move the arrow 0.2 out, so the later snap back to its start is visible.
        Frames(4);
        // The scale is remembered because, unlike the arrow, the pulse is not reset when the level
        // ends.
        const Vector3 pulsed = pulse->transform()->LocalScale();
        c.raise();
        EXPECT_FALSE(arrow->Enabled());
        EXPECT_FALSE(pulse->Enabled());
        // Thirteen frames in all would leave a running arrow 0.35 out, so finding it at its start
        // proves that it has stopped.
        Frames(9);
        EXPECT_TRUE(NearVector(arrow->transform()->LocalPosition(), kArrowStart)) << "snapped back to its start";
        EXPECT_TRUE(NearVector(pulse->transform()->LocalScale(), pulsed)) << "keeps its last scale";
        // Stopped components no longer listen: a later level end finds nobody to call.
        engine::DestroyImmediate(arrow->gameObject());
        engine::DestroyImmediate(pulse->gameObject());
    }
    // Each round raises only one of the two events. Zero on both shows that the components also
    // left the event that was not raised.
    EXPECT_EQ(LevelManager::OnLevelVictoryEvent.Count(), 0u);
    EXPECT_EQ(LevelManager::OnLevelDefeatEvent.Count(), 0u);
}

TEST_F(AmbientAnimators, ArrowFollowsTheGameSettingsAndStandsStillWithoutADistance) {
    UseArrowSettings("Still Settings", 1.0f, 0.0f);
    ArrowAnimator* still = MakeArrow(ArrowAnimator::BounceAxis::Z, false);
    Frames(20);
    // Twenty frames would also bring an arrow with the built-in values home, but at speed 1 they
    // would not. The zero distance is what holds this one.
    EXPECT_TRUE(NearVector(still->transform()->LocalPosition(), kArrowStart));
    // The first manager goes before the second is set up, so the slow settings meet no earlier
    // instance.
    engine::DestroyImmediate(GameSettingsManager::Instance()->gameObject());

    UseArrowSettings("Slow Settings", 1.0f, 2.0f);  // 20 frames at speed 1: a third of a unit out
    ArrowAnimator* slow = MakeArrow(ArrowAnimator::BounceAxis::Z, false);
    Frames(20);
    // The built-in speed 3 and distance 0.5 would have the arrow back home at frame 20, so a third
    // of a unit proves that the settings are in use.
    EXPECT_TRUE(NearVector(slow->transform()->LocalPosition(), kArrowStart + Vector3(0, 0, 1.0f / 3.0f)));
}

// The pulse runs on the shared game clock: every pulsing object shows the same size at the same time.
TEST_F(AmbientAnimators, PulseFollowsTheGameClockBetweenItsSizes) {
    // x grows by 1, z by 2 and y not at all, so the share has to be applied to each component
    // separately.
    const Vector3 small{0.5f, 1.0f, 0.5f}, large{1.5f, 1.0f, 2.5f};
    auto makePulse = [&](float speed) {
        ScaleAnimator* pulse = GameObject::Create("Pulse")->AddComponent<ScaleAnimator>();
        pulse->scaleSpeed = speed;
        pulse->minScale = small;
        pulse->maxScale = large;
        return pulse;
    };
    ScaleAnimator* still = makePulse(0.0f);
    ScaleAnimator* first = makePulse(2.0f);
    ScaleAnimator* late = nullptr;
    struct Step {
        int frame;    // of 1/60 s since the start
        float share;  // of the way from minScale to maxScale at speed 2
    };
    // The share is time times speed, folded back at 1. Frame 45 is 0.75 s, times 2 is 1.5, which
    // folds to 0.5; at frame 60 the value 2 folds to 0 and the cycle repeats.
    const Step steps[] = {{15, 0.5f}, {30, 1.0f}, {45, 0.5f}, {60, 0.0f}, {75, 0.5f}};
    int done = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("frame " + std::to_string(step.frame));
        // Steps hold frames since the start, so only those not yet run are added.
        Frames(step.frame - done);
        done = step.frame;
        // The expected shares hold only if the game clock began at zero with this test and each
        // frame adds 1/60 s, so a mismatch stops the test here.
        ASSERT_NEAR(engine::Time::time(), step.frame / 60.0f, kTolerance);
        const Vector3 expected = small + (large - small) * step.share;
        EXPECT_TRUE(NearVector(first->transform()->LocalScale(), expected));
        if (late) {
            EXPECT_TRUE(NearVector(late->transform()->LocalScale(), expected)) << "in step with the first";
        }
        EXPECT_TRUE(NearVector(still->transform()->LocalScale(), small)) << "speed 0 stays at the smallest size";
        // Created after the first step, at frame 15. With a clock of its own it would be at 0.5 on
        // frame 30, where the shared clock demands 1.0.
        if (!late) late = makePulse(2.0f);
    }
}

class SeaWave : public testing_support::EngineFixture {
protected:
    // Builds the sea while inactive, so the pieces and the spread are in place when it is switched
    // on. Tests may still set speeds and bounds before the first frame.
    SeaAnimator* MakeSea(int pieces, float spread) {
        GameObject* sea = GameObject::Create("Sea");
        sea->SetActive(false);
        SeaAnimator* animator = sea->AddComponent<SeaAnimator>();
        for (int i = 0; i < pieces; ++i) {
            GameObject* piece = GameObject::Create("Piece " + std::to_string(i));
            piece->transform()->SetParent(sea->transform(), false);
            // Every piece gets its own x and a common y of 0.5, which lets a test see that the
            // wave moves z only.
            piece->transform()->SetLocalPosition({static_cast<float>(i), 0.5f, 0.0f});
            animator->seaObjects.emplace_back(piece->transform());
        }
        animator->cohesionSpread = spread;
        sea->SetActive(true);
        return animator;
    }
    static float PieceZ(const SeaAnimator* sea, size_t i) { return sea->seaObjects[i]->LocalPosition().z; }
};

// A wave moving down at speed 2 from z reaches minZ -10 after (z + 10) / 2 seconds (5.75 s from 1.5),
// then turns with a new speed in [minSpeed, maxSpeed].
TEST_F(SeaWave, WaveRunsDownToTheLowerBoundAndTurnsWithANewSpeed) {
    SeaAnimator* sea = MakeSea(1, 0.0f);
    // Equal limits leave one possible speed, which makes the time to the lower bound predictable.
    sea->minSpeed = sea->maxSpeed = 2.0f;
    Frames(1);  // start, then one step of 1/60 s
    ASSERT_EQ(sea->WaveDirection(), -1);
    const float z = sea->WaveZ();
    // The starting height is not fixed, so the test reads it and works from there, checking only
    // that it lies within the bounds.
    ASSERT_GE(z, -10.0f);
    ASSERT_LE(z, 2.0f);
    EXPECT_FLOAT_EQ(PieceZ(sea, 0), sea->WaveZ()) << "without a spread the piece rides on the wave";
    EXPECT_FLOAT_EQ(sea->seaObjects[0]->LocalPosition().y, 0.5f) << "x and y are kept";

    // Widened after the first speed was chosen. The current run stays at 2, and the new range
    // takes effect at the turn.
    sea->minSpeed = 1.0f;
    sea->maxSpeed = 4.0f;
    // Distance over speed gives seconds, times 60 gives frames, rounded up: from z 1.5 it is 11.5
    // / 2 * 60 = 345. The small subtraction keeps a rounding error just above a whole number from
    // adding a frame.
    const int framesToBound = static_cast<int>(std::ceil((z + 10.0f) / 2.0f * 60.0f - 1e-3f));
    // Stops one frame short of the bound, so the single frame after it must be the one that turns
    // the wave.
    Frames(framesToBound - 1);
    EXPECT_EQ(sea->WaveDirection(), -1) << "still on its way down";
    EXPECT_GT(sea->WaveZ(), -10.0f);
    Frames(1);
    EXPECT_EQ(sea->WaveDirection(), 1) << "turned at the bound";
    // The wave is set exactly on the bound rather than left past it by the rest of its last step.
    EXPECT_FLOAT_EQ(sea->WaveZ(), -10.0f);
    EXPECT_GE(sea->WaveSpeed(), 1.0f);
    EXPECT_LE(sea->WaveSpeed(), 4.0f);
    Frames(1);
    EXPECT_GT(sea->WaveZ(), -10.0f) << "and comes back up";
}

TEST_F(SeaWave, PiecesPastABoundAreHeldThereWhileTheWaveGoesOn) {
    SeaAnimator* sea = MakeSea(12, 3.0f);  // offsets up to 3 units in a band only 2 units deep
    sea->seaObjects.emplace_back();        // an empty entry is skipped
    sea->minZ = -1.0f;
    sea->maxZ = 1.0f;
    bool heldAtABound = false;
    // 240 frames are four seconds, giving the wave time to move through the narrow band.
    for (int frame = 0; frame < 240; ++frame) {
        Frames(1);
        // The last entry is the empty one, which PieceZ must not dereference.
        for (size_t i = 0; i + 1 < sea->seaObjects.size(); ++i) {
            const float z = PieceZ(sea, i);
            ASSERT_GE(z, -1.0f) << "piece " << i << " frame " << frame;
            ASSERT_LE(z, 1.0f) << "piece " << i << " frame " << frame;
            // Only frames with the wave strictly between the bounds count. A piece on a bound is
            // then held there by its own offset and not merely riding a wave that is there itself.
            const bool waveInside = sea->WaveZ() > -1.0f && sea->WaveZ() < 1.0f;
            // Exact comparison is intended: a held piece takes the value of the bound itself.
            heldAtABound |= waveInside && (z == -1.0f || z == 1.0f);
        }
    }
    // Without this the loop could pass with offsets too small to reach a bound.
    EXPECT_TRUE(heldAtABound);
}

// Builds gradients over materials owned by the fixture, whose first material is the source. Two
// shaders cover both colour names: one declares _BaseColor and accepts _Color as an alias, the
// other has only _Color.
class MaterialGradient : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        baseColorShader_.SetName("GradientTestLit");
        // Thanks to the alias, MakeGradient can set _Color with either shader while the tests read
        // _BaseColor back.
        baseColorShader_.properties.push_back(ColorProperty("_BaseColor", {"_Color"}));
        colorOnlyShader_.SetName("GradientTestLegacy");
        colorOnlyShader_.properties.push_back(ColorProperty("_Color", {}));
    }
    static engine::ShaderPropertyDecl ColorProperty(const std::string& name, std::vector<std::string> aliases) {
        engine::ShaderPropertyDecl decl;
        decl.name = name;
        decl.type = "Color";
        decl.value = engine::Vector4(1.0f);
        decl.aliases = std::move(aliases);
        return decl;
    }
    // Replaces the materials of an earlier gradient: destroy that one first.
    AutoDegrade* MakeGradient(size_t count, engine::Shader& shader, const engine::Color& source) {
        materials_.clear();
        AutoDegrade* gradient = GameObject::Create("Gradient")->AddComponent<AutoDegrade>();
        for (size_t i = 0; i < count; ++i) {
            // Materials are held by unique_ptr, so the raw pointers given to the gradient stay
            // valid while the vector grows.
            materials_.push_back(std::make_unique<engine::Material>(&shader));
            // A dark grey that none of the expected fades produces marks a material the gradient
            // has not written.
            materials_.back()->SetColor("_Color", engine::Color(0.1f, 0.1f, 0.1f, 0.1f));
            gradient->materials.push_back(materials_.back().get());
        }
        // Overwrites the grey on the first material. At least one material is needed, as front()
        // requires a non-empty vector.
        materials_.front()->SetColor("_Color", source);
        return gradient;
    }
    static ::testing::AssertionResult NearColour(const engine::Color& got, const engine::Color& expected) {
        if (glm::length(got.ToVector() - expected.ToVector()) < kTolerance) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                             << "), expected (" << expected.r << ", " << expected.g << ", "
                                             << expected.b << ", " << expected.a << ")";
    }
    // Moves each channel, alpha included, the given share of the way to 1. With 0.61, a channel of
    // 0.2 becomes 0.2 + 0.8 * 0.61 = 0.688.
    static engine::Color Faded(const engine::Color& c, float amount) {
        return engine::Color::FromVector(c.ToVector() + (engine::Vector4(1.0f) - c.ToVector()) * amount);
    }

    engine::Shader baseColorShader_, colorOnlyShader_;
    std::vector<std::unique_ptr<engine::Material>> materials_;
};

TEST_F(MaterialGradient, DerivedMaterialsFadeTowardsWhiteInTheirOrder) {
    const engine::Color source{0.2f, 0.4f, 0.6f, 0.5f};
    struct Case {
        size_t count;
        float maxFade;
        std::vector<float> fades;  // of materials 1..n-1
    };
    // Material i of n fades by maxFade * i / (n - 1), and that product is then limited to 0..1.
    // With 1.5 and three materials the shares are 0.75 and 1.5, the latter cut to 1; limiting
    // maxFade first would have given 0.5 and 1.
    const Case cases[] = {
        {4, 0.61f, {0.61f / 3, 0.61f * 2 / 3, 0.61f}},
        {2, 0.61f, {0.61f}},
        {3, 1.5f, {0.75f, 1.0f}},  // clamped to white
        {3, -0.4f, {0.0f, 0.0f}},  // never darker than the source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("materials " + std::to_string(c.count) + " maxFade " + std::to_string(c.maxFade));
        AutoDegrade* gradient = MakeGradient(c.count, baseColorShader_, source);
        gradient->maxFade = c.maxFade;
        Frames(1);
        EXPECT_TRUE(NearColour(materials_[0]->GetColor("_BaseColor"), source)) << "the source is left alone";
        for (size_t i = 1; i < c.count; ++i) {
            EXPECT_TRUE(NearColour(materials_[i]->GetColor("_BaseColor"), Faded(source, c.fades[i - 1]))) << i;
        }
        // Must go before the next MakeGradient, which frees the materials this gradient points to.
        engine::DestroyImmediate(gradient->gameObject());
    }
}

TEST_F(MaterialGradient, WritesOnlyWhenTheSourceColourChanges) {
    const engine::Color source{0.3f, 0.6f, 0.9f, 1.0f};
    AutoDegrade* gradient = MakeGradient(3, baseColorShader_, source);
    Frames(1);
    const engine::Color handSet{0.0f, 0.0f, 0.0f, 1.0f};
    // Serves as a marker: it survives only as long as the gradient does not write again.
    materials_[2]->SetColor("_BaseColor", handSet);
    Frames(3);
    EXPECT_TRUE(NearColour(materials_[2]->GetColor("_BaseColor"), handSet)) << "an unchanged source writes nothing";

    const engine::Color recoloured{0.8f, 0.2f, 0.2f, 1.0f};
    materials_[0]->SetColor("_BaseColor", recoloured);
    Frames(1);
    EXPECT_TRUE(NearColour(materials_[1]->GetColor("_BaseColor"), Faded(recoloured, 0.61f / 2)));
    // A changed source rewrites the derived materials, so the hand-set black is gone as well. The
    // shares 0.305 and 0.61 come from the default maxFade, which this test leaves alone.
    EXPECT_TRUE(NearColour(materials_[2]->GetColor("_BaseColor"), Faded(recoloured, 0.61f)));

    gradient->materials[1] = nullptr;  // a missing entry is skipped, the rest still follow
    materials_[0]->SetColor("_BaseColor", source);
    Frames(1);
    EXPECT_TRUE(NearColour(materials_[2]->GetColor("_BaseColor"), Faded(source, 0.61f)));
}

TEST_F(MaterialGradient, SingleOrMissingSourceChangesNothing) {
    const engine::Color source{0.3f, 0.6f, 0.9f, 1.0f};
    // With a single material there is nothing to derive, and n - 1 would be zero as a divisor.
    AutoDegrade* single = MakeGradient(1, baseColorShader_, source);
    Frames(2);
    EXPECT_TRUE(NearColour(materials_[0]->GetColor("_BaseColor"), source));
    engine::DestroyImmediate(single->gameObject());

    AutoDegrade* headless = MakeGradient(2, baseColorShader_, source);
    // Without a source there is no colour to fade from, so the other material must keep the grey
    // from MakeGradient.
    headless->materials[0] = nullptr;
    Frames(2);
    EXPECT_TRUE(NearColour(materials_[1]->GetColor("_BaseColor"), engine::Color(0.1f, 0.1f, 0.1f, 0.1f)));
}

TEST_F(MaterialGradient, SourceWithoutBaseColourUsesColourForEveryMaterial) {
    const engine::Color source{0.5f, 0.0f, 0.25f, 1.0f};
    MakeGradient(2, colorOnlyShader_, source);
    // Guards the premise: if this shader answered to _BaseColor, the test would no longer exercise
    // the fallback to _Color.
    ASSERT_FALSE(materials_[0]->HasProperty("_BaseColor"));
    Frames(1);
    // With a fade of 0.61 red goes from 0.5 to 0.805, green from 0 to 0.61 and blue from 0.25 to
    // about 0.708.
    EXPECT_TRUE(NearColour(materials_[1]->GetColor("_Color"), Faded(source, 0.61f)));
    EXPECT_FALSE(materials_[1]->HasProperty("_BaseColor")) << "nothing is written under the other name";
}

}  // namespace
}  // namespace Velmor::Quenderholt
