// The level builder's grid: footprints, rotations, offsets, overlay lifts, scales, materials, coins, the
// duplicate-rail pass, rebuilding in place and refusing bad levels.
#include <gtest/gtest.h>

#include "CoinsSpawner.h"
#include "LevelManager.h"
#include "LevelTestWorld.h"
#include "Rails.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Vector3;
using leveltest::Near;

// Adds nothing to LevelWorld. Tests describe a level with Element, Level, Put and Overlay, hand it
// to builder_, then look up the placed pieces by name with Built or BuiltOne.
class BuilderGrid : public leveltest::LevelWorld {};

// A piece's centre is its cell plus half its footprint, times the tile size, with width and depth
// swapped on odd quarter turns. Each turn moves forward from +Z to +X, -Z and -X in that order.
TEST_F(BuilderGrid, PiecesAreCentredOnTheirTurnedFootprint) {
    struct Case {
        engine::Vector2Int size;
        int rot;
        int x, y;
        Vector3 offset;
        float tile;
        Vector3 expected;
        Vector3 expectedForward;
    };
    // In the second case a 2 by 1 piece turned once covers 1 by 2 cells, so from (3, 5) its centre
    // is (3 + 0.5, 5 + 1). In the fourth, 2 by 3 turned three times covers 3 by 2, giving (1 +
    // 1.5) * 2 = 5 and (1 + 1) * 2 = 4.
    const Case cases[] = {
        {{1, 1}, 0, 0, 0, {0, 0, 0}, 1, {0.5f, 0, 0.5f}, {0, 0, 1}},
        {{2, 1}, 1, 3, 5, {0, 0, 0}, 1, {3.5f, 0, 6}, {1, 0, 0}},
        {{2, 1}, 2, 3, 5, {0, 0, 0}, 1, {4, 0, 5.5f}, {0, 0, -1}},
        {{2, 3}, 3, 1, 1, {0, 0, 0}, 2, {5, 0, 4}, {-1, 0, 0}},
        // The offset turns with the piece: +Z becomes +X after one quarter turn.
        {{1, 1}, 1, 2, 2, {0, 0.2f, 0.25f}, 1, {2.75f, 0.2f, 2.5f}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rot) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        LevelElement* e = Element("Block", ElementCategory::Rail, "Piece", c.size);
        e->spawnOffset = c.offset;
        LevelData* level = Level(8, 8);
        Put(level, c.x, c.y, e, c.rot);
        // The builder is shared by the cases, so the tile size is set each time; otherwise the
        // case with tile 2 would stretch the one after it.
        builder_->worldTileSize = c.tile;
        builder_->BuildLevel(level);
        engine::GameObject* piece = BuiltOne("Piece");
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(Near(piece->transform()->Position(), c.expected));
        EXPECT_TRUE(Near(piece->transform()->Forward(), c.expectedForward));
    }
}

// An ordinary overlay rises 0.05 for each place in its cell's stack, the first one included.
// Fillers stay on the ground, and an Environment piece marked CanBeOnTop stands at 0.5 whatever
// its place.
TEST_F(BuilderGrid, OverlaysAreLiftedByStackPositionExceptFillersAndRaisedScenery) {
    LevelElement* rail = Element("Rail_Straight", ElementCategory::Rail);
    LevelElement* deco = Element("Deco", ElementCategory::Rail);
    LevelElement* filler = Element("Ground_Filler", ElementCategory::Environment);  // not CanBeOnTop: ground filler
    LevelElement* lowerName = Element("grass_filler_patch", ElementCategory::Rail);    // the name alone makes a filler
    LevelElement* tree = Element("Tree", ElementCategory::Environment, "Piece", {1, 1}, RailOverlapMode::CanBeOnTop);
    LevelData* level = Level(4, 4);
    Put(level, 0, 0, rail);
    Overlay(level, 0, 0, deco);
    Overlay(level, 0, 0, deco);
    Overlay(level, 1, 0, nullptr);  // empty slot: skipped, but still counts as a stack position
    Overlay(level, 1, 0, filler);
    Overlay(level, 1, 0, lowerName);
    Overlay(level, 2, 0, deco);
    Overlay(level, 2, 0, deco);
    // Third in its stack, the tree would sit at 0.15 if it were lifted like the two pieces before
    // it; 0.5 is expected instead.
    Overlay(level, 2, 0, tree);
    // The same tree as a base piece, to show that its height of 0.5 does not depend on being an
    // overlay.
    Put(level, 3, 3, tree);

    builder_->BuildLevel(level);
    auto pieces = Built("Piece");
    // Two base pieces and seven overlays; the empty slot places nothing.
    ASSERT_EQ(pieces.size(), 9u);
    std::vector<float> heights;
    for (auto* p : pieces) heights.push_back(p->transform()->Position().y);
    // Base pieces first (row by row), then the overlay pass row by row.
    const std::vector<float> expected = {0, 0.5f, 0.05f, 0.10f, 0, 0, 0.05f, 0.10f, 0.5f};
    ASSERT_EQ(heights.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(heights[i], expected[i], 1e-5f) << i;
}

// The template's own scale is overwritten, not multiplied. Zero is treated differently in the two
// layers: a base cell turns it into 1, an overlay keeps it.
TEST_F(BuilderGrid, ScalesReplaceTheTemplatesAndZeroBaseScalesBecomeOne) {
    LevelElement* e = Element("Block", ElementCategory::Rail);
    LevelData* level = Level(3, 1);
    Put(level, 0, 0, e, 0, Vector3(0.0f));
    Put(level, 1, 0, e, 0, Vector3(1, 2, 1));
    Overlay(level, 2, 0, e);
    // Index 2 is cell (2, 0) of the row. The list holds one scale for the cell's single overlay.
    level->tileOverlays[2].scales = {Vector3(0.0f)};
    builder_->BuildLevel(level);
    auto pieces = Built("Piece");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->transform()->LocalScale(), Vector3(1.0f));
    EXPECT_EQ(pieces[1]->transform()->LocalScale(), Vector3(1, 2, 1));
    EXPECT_EQ(pieces[2]->transform()->LocalScale(), Vector3(0.0f));  // an overlay's zero scale stays zero
}

TEST_F(BuilderGrid, ElementMaterialGoesOnEveryRendererInactiveOnesIncluded) {
    // The asset database takes ownership of the material and hands back a pointer of a base type,
    // so the cast restores the type that the element needs.
    auto* material = static_cast<engine::Material*>(engine::AssetDatabase::Add(std::make_unique<engine::Material>()));
    LevelElement* painted = Element("Painted", ElementCategory::Color, "CoinTile");
    painted->material = material;
    LevelData* level = Level(1, 1);
    Put(level, 0, 0, painted);
    builder_->BuildLevel(level);
    engine::GameObject* piece = BuiltOne("CoinTile");
    ASSERT_NE(piece, nullptr);
    auto renderers = piece->GetComponentsInChildren<engine::MeshRenderer>(true);
    // Passing true above includes inactive children. The count of 2 makes sure that the inactive
    // renderer is in the list, since otherwise the loop could pass on the active one alone.
    ASSERT_EQ(renderers.size(), 2u);
    for (auto* r : renderers) EXPECT_EQ(r->sharedMaterial(), material);
}

TEST_F(BuilderGrid, CoinsGetTriggersAWorldSizedPickupSphereAndTheirConfig) {
    LevelElement* coin = Element("Coin", ElementCategory::Coin, "CoinTile");
    LevelData* level = Level(4, 4);
    // The scale of 2 along X is there to test the pickup sphere, whose local radius must shrink to
    // keep its size in the world.
    Put(level, 1, 2, coin, 0, Vector3(2, 1, 1));
    Overlay(level, 3, 3, coin);
    // Index 9 is x + y * width = 1 + 2 * 4. The false marks a base coin, the vector lifts the
    // piece by 1, and the last value becomes its fillAmount.
    level->coinConfigs = {CoinConfig{9, false, Vector3(0, 1, 0), 3}};  // cell (1, 2) of a 4-wide grid
    builder_->BuildLevel(level);

    auto coins = Built("CoinTile");
    ASSERT_EQ(coins.size(), 2u);
    // Base pieces are placed before overlays, so the first coin found is the one on cell (1, 2).
    engine::GameObject* base = coins[0];
    EXPECT_TRUE(Near(base->transform()->Position(), {1.5f, 1, 2.5f}));
    auto* sphere = base->GetComponent<engine::SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->IsTrigger());
    EXPECT_NEAR(sphere->Radius(), 0.3f, 1e-5f);  // 0.6 world units on a piece scaled 2 along X
    auto colliders = base->GetComponentsInChildren<engine::Collider>(true);
    // Colliders on active objects must be triggers. The inactive child keeps its solid collider,
    // which is checked separately after the loop.
    for (auto* c : colliders) {
        if (c->gameObject()->ActiveSelf()) {
            EXPECT_TRUE(c->IsTrigger()) << c->gameObject()->Name();
        }
    }
    EXPECT_FALSE(base->transform()->Find("Hidden")->gameObject()->GetComponent<engine::BoxCollider>()->IsTrigger());
    auto* spawner = base->GetComponent<CoinsSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->fillAmount, 3);
    EXPECT_EQ(spawner->gridIndex, 9);
    EXPECT_FALSE(spawner->isOverlayCoin);

    // The overlay coin has no config of its own (the base coin's config does not match its overlay flag).
    auto* overlayCoin = coins[1]->GetComponent<CoinsSpawner>();
    // With no matching config a coin falls back to a fill of 1 and takes its index from its own
    // cell, 3 + 3 * 4 = 15.
    EXPECT_EQ(overlayCoin->fillAmount, 1);
    EXPECT_EQ(overlayCoin->gridIndex, 15);
    EXPECT_TRUE(overlayCoin->isOverlayCoin);
    // This coin has scale 1, so the local radius equals the 0.6 world units.
    EXPECT_NEAR(coins[1]->GetComponent<engine::SphereCollider>()->Radius(), 0.6f, 1e-5f);
}

TEST_F(BuilderGrid, CoinsCollectedInThisAttemptAreNotBuilt) {
    // No frame runs in this test, so the manager's Start does not load a level; the manager serves
    // just as the record of collected coins.
    engine::GameObject* managerObject = engine::GameObject::Create("Manager");
    auto* manager = managerObject->AddComponent<LevelManager>();
    manager->levelBuilder = builder_;
    LevelElement* coin = Element("Coin", ElementCategory::Coin, "CoinTile");
    LevelData* level = Level(4, 4);
    Put(level, 1, 2, coin);
    Overlay(level, 1, 2, coin);
    // A collected coin is known by its cell and its overlay flag together. Cell 9 holds two coins,
    // and marking the overlay one must leave the base coin to be built.
    manager->MarkCoinCollected(9, true);
    builder_->BuildLevel(level);
    auto coins = Built("CoinTile");
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_FALSE(coins[0]->GetComponent<CoinsSpawner>()->isOverlayCoin);
}

TEST_F(BuilderGrid, SharedRailEndsAreDeduplicatedUnlessSwitchedOff) {
    LevelElement* straight = Element("Rail_Straight", ElementCategory::Rail, "RailTile");
    for (bool dedupe : {true, false}) {
        SCOPED_TRACE(dedupe);
        LevelData* level = Level(1, 3);
        // Unturned tiles in a column run along Z, so each one's far end meets the near end of the
        // next.
        for (int y = 0; y < 3; ++y) Put(level, 0, y, straight);
        builder_->deactivateDuplicateNormalRails = dedupe;
        builder_->BuildLevel(level);
        int active = 0;
        // Duplicates are switched off, not destroyed, so the search includes inactive rails and
        // counts those still active.
        for (Rails* r : builderObject_->GetComponentsInChildren<Rails>(true)) active += r->gameObject()->ActiveSelf();
        // Each tile brings two rails, six in all. At each of the two joints a pair shares one
        // point and one of the pair is turned off, leaving 6 - 2 = 4.
        EXPECT_EQ(active, dedupe ? 4 : 6);  // three tiles share two rail points
    }
}

TEST_F(BuilderGrid, RebuildReplacesTheOldLevelAndBadLevelsLeaveItStanding) {
    engine::LogCapture log;
    LevelElement* e = Element("Block", ElementCategory::Rail);
    LevelData* first = Level(2, 2, "First");
    Put(first, 0, 0, e);
    Put(first, 1, 1, e);
    builder_->BuildLevel(first);
    EXPECT_EQ(Built("Piece").size(), 2u);

    LevelData* second = Level(3, 1, "Second");
    Put(second, 2, 0, e);
    builder_->BuildLevel(second);
    // One piece rather than three: the first level's pieces are gone as soon as BuildLevel
    // returns, without a frame in between.
    ASSERT_EQ(Built("Piece").size(), 1u);
    EXPECT_EQ(builder_->levelDataToBuild, second);

    LevelData* noWidth = Level(0, 5, "NoWidth");
    builder_->BuildLevel(noWidth);
    EXPECT_TRUE(log.Contains("[LevelBuilder] gridSizeX is 0 or less. Cannot build level grid. Aborting."));
    LevelData* noDepth = Level(4, -2, "NoDepth");
    builder_->BuildLevel(noDepth);
    EXPECT_TRUE(log.Contains("[LevelBuilder] gridSizeY is 0 or less"));
    // A null level is refused like the flat ones, but it also clears levelDataToBuild while the
    // built pieces stay.
    builder_->BuildLevel(nullptr);
    EXPECT_TRUE(log.Contains("[LevelBuilder] LevelData is null!"));
    EXPECT_EQ(builder_->levelDataToBuild, nullptr);
    EXPECT_EQ(Built("Piece").size(), 1u);  // the second level still stands

    // Rebuilding works from levelDataToBuild, which the null build has just emptied, so it can do
    // nothing but log.
    builder_->RebuildCurrentLevel();
    EXPECT_TRUE(log.Contains("[LevelBuilder] Assign a LevelData asset to 'levelDataToBuild' to rebuild!"));
}

TEST_F(BuilderGrid, LevelsLargerThanTheLargestGridAreRefusedAtOnceAndTheOldOneStands) {
    LevelElement* e = Element("Block", ElementCategory::Rail);
    LevelData* standing = Level(2, 2, "Standing");
    Put(standing, 0, 0, e);
    builder_->BuildLevel(standing);
    // Each side is limited on its own: 257 by 2 is just 514 cells and is still refused. The two
    // large cases sit on either side of the int limit of 2147483647, as 46341 squared is
    // 2147488281 and 46340 squared is 2147395600.
    struct Case {
        int x, y;
    };
    // Over the int range the old builder still looped over every cell; just under it, it allocated them all.
    for (Case c : {Case{LevelData::MaxGridSize + 1, 2}, Case{2, LevelData::MaxGridSize + 1}, Case{46341, 46341},
                   Case{46340, 46340}}) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        // The level is made with one cell and its sizes are then set directly, so the arrays stay
        // small. Their unchanged length at the end shows that the refusal comes before the step
        // that fits arrays to the grid.
        LevelData* huge = Level(1, 1, "Huge");
        huge->gridSizeX = c.x;
        huge->gridSizeY = c.y;
        // A new capture for each case keeps the count of one error from including earlier cases.
        engine::LogCapture log;
        builder_->BuildLevel(huge);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("[LevelBuilder] Level 'Huge'"));
        EXPECT_TRUE(log.Contains("larger than 256 x 256"));
        EXPECT_EQ(Built("Piece").size(), 1u) << "the level before it still stands";
        EXPECT_EQ(huge->gridCells.size(), 1u) << "the refused level is left as it was";
    }
}

// BuildLevel fits the arrays to the 3 by 2 grid of six cells before reading them, so arrays of 3,
// 0 and 9 entries all end up usable.
TEST_F(BuilderGrid, ShortOrOversizedArraysAreRepairedBeforeTheBuild) {
    LevelElement* e = Element("Block", ElementCategory::Rail);
    LevelData* level = Level(3, 2);
    Put(level, 2, 0, e, 1);
    // The block is at index 2, the last entry kept by the cut, so it must survive the repair.
    level->gridCells.resize(3);  // too short: the rest are empty cells
    level->gridRotations.clear();
    level->tileOverlays.resize(9);
    builder_->BuildLevel(level);
    auto pieces = Built("Piece");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(Near(pieces[0]->transform()->Position(), {2.5f, 0, 0.5f}));
    EXPECT_TRUE(Near(pieces[0]->transform()->Forward(), {0, 0, 1}));  // rotations were lost with the array
}

}  // namespace
}  // namespace Velmor::Quenderholt
