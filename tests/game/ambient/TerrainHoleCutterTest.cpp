// Terrain hole cutters: what the enabled cutters publish to the terrain shader's globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerrainHoleCutter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Matrix4x4;
using engine::Shader;
using engine::Vector3;
using engine::Vector4;

// Shader globals are static and outlive a test, so they are cleared on both sides of each one.
// MakeCutter adds cutters, and the static helpers read back what was published, which makes the
// globals the main thing under test rather than the cutters' own fields.
class HoleCutters : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Shader::ClearGlobals();
    }
    void TearDown() override {
        // The engine goes down first, so anything cutters publish while being taken down is
        // cleared too.
        EngineFixture::TearDown();
        Shader::ClearGlobals();
    }
    // The component is added while the object is inactive, so its extents are already set when
    // activation enables it. Added to an active object, it could publish its default extents
    // first.
    TerrainHoleCutter* MakeCutter(const Vector3& at, const Vector3& halfExtents = Vector3(0.5f)) {
        GameObject* go = GameObject::Create("Hole " + std::to_string(++made_));
        go->transform()->SetPosition(at);
        go->SetActive(false);
        TerrainHoleCutter* cutter = go->AddComponent<TerrainHoleCutter>();
        cutter->halfExtents = halfExtents;
        go->SetActive(true);
        return cutter;
    }
    static float Count() { return Shader::GetGlobalFloat("_HoleActiveCount"); }
    static std::vector<Matrix4x4> Matrices() { return Shader::GetGlobalMatrixArray("_HoleMatrices"); }
    static std::vector<Vector4> Extents() { return Shader::GetGlobalVectorArray("_HoleExtents"); }
    // The slot of the published hole whose centre lies at `world`, or -1.
    static int SlotCentredAt(const Vector3& world) {
        const std::vector<Matrix4x4> matrices = Matrices();
        // The search stops at the published count. Unused slots hold the identity matrix, which
        // maps the world origin to itself, so one of them would pass for a cutter at (0, 0, 0).
        for (int i = 0; i < static_cast<int>(Count()); ++i) {
            const Vector3 local(matrices[static_cast<size_t>(i)] * Vector4(world, 1.0f));
            if (glm::length(local) < 1e-4f) return i;
        }
        return -1;
    }
    // Takes the first unused slot, 0 when no cutter is left. Both arrays keep their full length of
    // 16 whatever the count, and a wrong length ends this helper before it indexes past the end.
    static void ExpectUnusedSlotsReset(int from) {
        const std::vector<Matrix4x4> matrices = Matrices();
        const std::vector<Vector4> extents = Extents();
        ASSERT_EQ(matrices.size(), 16u);
        ASSERT_EQ(extents.size(), 16u);
        for (size_t i = static_cast<size_t>(from); i < 16; ++i) {
            EXPECT_EQ(matrices[i], Matrix4x4(1.0f)) << "slot " << i;
            EXPECT_EQ(extents[i], Vector4(0.0f)) << "slot " << i;
        }
    }

    int made_ = 0;
};

TEST_F(HoleCutters, NothingIsPublishedUntilACutterIsEnabled) {
    Shader::SetGlobalFloat("_HoleActiveCount", 7.0f);  // left by someone else: no cutter touches it
    Frames(3);
    EXPECT_EQ(Count(), 7.0f);
    EXPECT_TRUE(Matrices().empty());
}

TEST_F(HoleCutters, EnabledCutterPublishesItsBoxAndTheLastDisabledOneClearsAll) {
    TerrainHoleCutter* cutter = MakeCutter({3, 0, 4}, {1, 0.25f, 2});
    // The scale changes after the cutter was enabled, so it takes the frame below to reach the
    // matrix.
    cutter->transform()->SetLocalScale({2, 1, 2});
    Frames(1);
    EXPECT_EQ(Count(), 1.0f);
    EXPECT_EQ(Extents()[0], Vector4(1, 0.25f, 2, 0)) << "half extents before the scale";
    // Slot 0 maps world positions into the cutter's own space: its centre to the origin, its scale undone.
    const Vector3 local(Matrices()[0] * Vector4(5, 0, 4, 1));
    // The point (5, 0, 4) is 2 away from the centre at x 3. Divided by the scale of 2 that is 1,
    // the cutter's half extent in x, so the point lies on the face of the box.
    EXPECT_NEAR(local.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    ExpectUnusedSlotsReset(1);

    cutter->SetEnabled(false);
    // No frame runs between disabling and this check: the last cutter has to clear the globals as
    // it goes, since none is left to do it later.
    EXPECT_EQ(Count(), 0.0f);
    ExpectUnusedSlotsReset(0);
    Frames(2);
    EXPECT_EQ(Count(), 0.0f) << "the globals keep their last values";
}

TEST_F(HoleCutters, AMovedCutterIsPublishedAtItsNewPlaceNextFrame) {
    MakeCutter({0, 0, 0});
    TerrainHoleCutter* second = MakeCutter({5, 0, 0});
    Frames(1);
    second->transform()->SetPosition({9, 0, 1});
    // Moving the transform publishes nothing by itself; until the next frame the slot still holds
    // the place at x 5.
    EXPECT_EQ(SlotCentredAt({9, 0, 1}), -1);
    Frames(1);
    EXPECT_EQ(SlotCentredAt({9, 0, 1}), 1) << "the first cutter publishes for all of them";
}

TEST_F(HoleCutters, SeventeenCuttersPublishTheFirstSixteenInEnablingOrder) {
    std::vector<TerrainHoleCutter*> cutters;
    // Cutter i stands at x = i, so its position tells which slot it should hold.
    for (int i = 0; i < 17; ++i) cutters.push_back(MakeCutter({static_cast<float>(i), 0, 0}));
    Frames(1);
    EXPECT_EQ(Count(), 16.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SlotCentredAt({static_cast<float>(i), 0, 0}), i);
    EXPECT_EQ(SlotCentredAt({16, 0, 0}), -1) << "the 17th is left out";

    // When one of the first sixteen goes, the 17th moves up into the last slot.
    cutters[3]->gameObject()->SetActive(false);
    // Sixteen of the seventeen remain, so the count stays full. The list is published again on
    // disabling, without a frame: cutters 4 to 16 move down into slots 3 to 15.
    EXPECT_EQ(Count(), 16.0f);
    EXPECT_EQ(SlotCentredAt({3, 0, 0}), -1);
    EXPECT_EQ(SlotCentredAt({16, 0, 0}), 15);
}

TEST_F(HoleCutters, DestroyedCutterIsDroppedAndReEnablingKeepsOneEntry) {
    TerrainHoleCutter* kept = MakeCutter({1, 0, 0});
    TerrainHoleCutter* doomed = MakeCutter({2, 0, 0});
    kept->OnEnable();  // enabled again while listed
    // A second entry for the same cutter would make this 3 and use up one of the sixteen slots.
    EXPECT_EQ(TerrainHoleCutter::ActiveCutters().size(), 2u);
    EXPECT_EQ(Count(), 2.0f);

    engine::Destroy(doomed->gameObject());
    // The frame lets the destruction go through before the globals are read.
    Frames(1);
    EXPECT_EQ(Count(), 1.0f);
    EXPECT_EQ(SlotCentredAt({1, 0, 0}), 0);
    ExpectUnusedSlotsReset(1);
}

}  // namespace
}  // namespace Velmor::Quenderholt
