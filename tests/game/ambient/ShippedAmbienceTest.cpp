// The shipped templates carry their ambient animations: every stopper's arrows bounce away from the stopper in
// the direction they point and its small circle pulses while the train waits; the sea's foam rolls behind the
// shore and takes the tint of the water colour the presets pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LevelManager.h"
#include "Rails.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Vector3;

// Works on the shipped asset folders, loaded afresh for each test, so a template edited by hand
// can fail here without any code change. Place puts a template into the world, the base fixture's
// Frames moves the clock, and the tests then read transforms and materials back.
class ShippedAmbience : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The generated sounds and font first: the source tree's settings name them.
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR), 0);
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR), 0);
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
    // returns a value. A missing template is reported by name and gives null, so callers assert on
    // the result before using it.
    GameObject* Place(const char* templateName) {
        const GameObject* original = engine::AssetDatabase::FindTemplate(templateName);
        EXPECT_NE(original, nullptr) << templateName;
        return original ? engine::Instantiate(original) : nullptr;
    }
};

TEST_F(ShippedAmbience, StopperArrowsBounceOutwardsAndTheCirclePulsesUntilTheLevelEnds) {
    for (const char* name : {"Junction_3Way", "Junction_Fork", "Junction_ForwardLeft", "Junction_ForwardRight",
                             "Intersection_Cross"}) {
        SCOPED_TRACE(name);
        GameObject* piece = Place(name);
        ASSERT_NE(piece, nullptr);
        Frames(1);
        struct Shown {
            engine::Transform* arrow;
            Vector3 start;
        };
        std::vector<Shown> arrows;
        std::vector<engine::Transform*> circles;
        for (Rails* stopper : piece->GetComponentsInChildren<Rails>(true)) {
            if (stopper->railType != Rails::RailType::Stopper) continue;
            stopper->ShowIndicators();
            // A piece may lack some of the three arrows or leave them hidden, so those active
            // after ShowIndicators are the ones followed. Their positions are taken before another
            // frame runs and serve as the rest pose for both checks below.
            for (const auto& arrow : {stopper->arrowRight, stopper->arrowLeft, stopper->arrowForward}) {
                if (arrow && arrow->ActiveSelf()) arrows.push_back({arrow->transform(), arrow->transform()->LocalPosition()});
            }
            if (stopper->smallCircle) circles.push_back(stopper->smallCircle->transform());
        }
        // Without this, a template that shows no arrow would pass, as the loops below would have
        // nothing to check.
        ASSERT_FALSE(arrows.empty());
        Frames(10);  // 1/6 s: the far end of the built-in 0.5 bounce
        for (const Shown& s : arrows) {
            // An arrow's cone points along its own up axis.
            const Vector3 pointing = s.arrow->LocalRotation() * engine::kUp;
            const Vector3 moved = s.arrow->LocalPosition() - s.start;
            // Rotation and position are both local, so they can be compared directly. An arrow
            // resting at (1, 0, 0) and pointing along +x has to be within 0.01 of (1.5, 0, 0) by
            // now.
            EXPECT_LT(glm::length(moved - pointing * 0.5f), 0.01f) << s.arrow->gameObject()->Name();
        }
        for (engine::Transform* circle : circles) EXPECT_NE(circle->LocalScale(), Vector3(1.0f)) << "pulsing";

        // The comparison after the event is exact: the arrows must be set back to their stored
        // start, not merely drift close to it.
        LevelManager::OnLevelVictoryEvent.Raise(false);
        Frames(3);
        for (const Shown& s : arrows) EXPECT_EQ(s.arrow->LocalPosition(), s.start) << s.arrow->gameObject()->Name();
        // Removes the piece at once, so the next template is placed and animated without this one
        // beside it.
        engine::DestroyImmediate(piece);
    }
}

TEST_F(ShippedAmbience, SeaFoamRollsBehindTheShoreInTheWatersTint) {
    GameObject* sea = Place("Sea");
    ASSERT_NE(sea, nullptr);
    engine::Transform* foam = sea->transform()->Find("Foam");
    ASSERT_NE(foam, nullptr);
    auto* water = engine::AssetDatabase::Load<engine::Material>("Mat_Water");
    auto* foamMaterial = engine::AssetDatabase::Load<engine::Material>("Mat_Foam");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(foamMaterial, nullptr);
    // The three channels differ, so a tint with swapped channels would fail. The colour is set
    // before the frames run, and the foam's material is read after them.
    water->SetColor("_BaseColor", engine::Color(0.2f, 0.6f, 0.4f, 1.0f));

    // The start values lie far outside the real range, so the first frame replaces both. Nearest
    // is the largest z seen and farthest the smallest.
    float nearest = -1e9f, farthest = 1e9f;
    for (int frame = 0; frame < 600; ++frame) {
        Frames(1);
        const float z = foam->LocalPosition().z;
        nearest = std::max(nearest, z);
        farthest = std::min(farthest, z);
    }
    // The foam has to stay within z -1.9 to -1.4, give or take rounding. A foam standing still in
    // that range would pass both limits, which is why the travelled distance is checked as well.
    EXPECT_LE(nearest, -1.4f + 1e-4f) << "the foam stays behind the shore";
    EXPECT_GE(farthest, -1.9f - 1e-4f);
    EXPECT_GT(nearest - farthest, 0.1f) << "and it moves";

    // The expected tint is the water colour moved three quarters of the way to white, c + (1 - c)
    // * 0.75. Here that gives 0.8, 0.9 and 0.85.
    const engine::Color tint = foamMaterial->GetColor("_BaseColor");
    EXPECT_NEAR(tint.r, 0.2f + 0.8f * 0.75f, 1e-3f);
    EXPECT_NEAR(tint.g, 0.6f + 0.4f * 0.75f, 1e-3f);
    EXPECT_NEAR(tint.b, 0.4f + 0.6f * 0.75f, 1e-3f);
}

}  // namespace
}  // namespace Velmor::Quenderholt
