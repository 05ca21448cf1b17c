// ValidateGrid: the repairs a level receives before every build.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "LevelData.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Vector3;

// What the repair puts in place of a missing or zero base scale. The authored scale below differs
// from it on each axis, so a kept entry can't be taken for a filled one.
const Vector3 kOne{1, 1, 1};
const Vector3 kAuthoredScale{2, 3, 4};

// A 4 by 2 level whose arrays have the given lengths; every slot holds a recognisable authored value.
struct LengthsCase {
    const char* name;
    int cells, rotations, scales, overlays;
    // How many leading entries survive the repair.
    int keptCells, keptRotations, keptScales, keptOverlays;
};

// Builds levels with arrays of chosen lengths for a grid of eight cells. The cells point at the
// fixture's own element, so a level must not be used after its fixture is gone.
class ValidateGridLengths : public ::testing::TestWithParam<LengthsCase> {
protected:
    static constexpr int kCount = 8;
    // Gives 1, 2, 3, 1, 2 and so on, but not 0 for any index used here, because 0 is what the
    // repair fills in.
    static int AuthoredRotation(int i) { return 1 + i % 3; }

    LevelData MakeLevel(const LengthsCase& c) {
        LevelData level;
        level.gridSizeX = 4;
        level.gridSizeY = 2;
        level.gridCells.assign(c.cells, &element_);
        for (int i = 0; i < c.rotations; ++i) level.gridRotations.push_back(AuthoredRotation(i));
        level.gridScales.assign(c.scales, kAuthoredScale);
        level.tileOverlays.resize(c.overlays);
        // Each overlay carries its own index as its one rotation, so the test can tell which
        // overlay ended up in which cell.
        for (int i = 0; i < c.overlays; ++i) level.tileOverlays[i].rotations = {i};
        return level;
    }

    LevelElement element_;
};

TEST_P(ValidateGridLengths, KeepsLeadingEntriesAndFillsTheRest) {
    const LengthsCase& c = GetParam();
    LevelData level = MakeLevel(c);

    level.ValidateGrid();

    // The sizes are checked with ASSERT because the loop below indexes all four arrays up to this
    // count.
    ASSERT_EQ(level.gridCells.size(), size_t(kCount));
    ASSERT_EQ(level.gridRotations.size(), size_t(kCount));
    ASSERT_EQ(level.gridScales.size(), size_t(kCount));
    ASSERT_EQ(level.tileOverlays.size(), size_t(kCount));
    // With three entries kept, cells 0 to 2 must hold the authored values. Cells 3 to 7 must hold
    // no element, rotation 0, scale one and an overlay without rotations.
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_EQ(level.gridCells[i], i < c.keptCells ? &element_ : nullptr);
        EXPECT_EQ(level.gridRotations[i], i < c.keptRotations ? AuthoredRotation(i) : 0);
        EXPECT_EQ(level.gridScales[i], i < c.keptScales ? kAuthoredScale : kOne);
        EXPECT_EQ(level.tileOverlays[i].rotations, i < c.keptOverlays ? std::vector<int>{i} : std::vector<int>{});
    }
}

// The last four numbers say how many entries survive. With 3 cells and 8 rotations, 3 rotations
// are kept, and with 1 rotation just that one. Overlays follow their own length instead: all 8
// stay although there were 3 cells, and 2 stay when 2 were given.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateGridLengths,
    ::testing::Values(
        LengthsCase{"AllRight", 8, 8, 8, 8, 8, 8, 8, 8},
        // The cell array fits: a mismatched rotation or scale array is dropped whole.
        LengthsCase{"RotationsOneShort", 8, 7, 8, 8, 8, 0, 8, 8},
        LengthsCase{"ScalesTooLong", 8, 8, 9, 8, 8, 8, 0, 8},
        LengthsCase{"RotationsAndScalesMissing", 8, 0, 0, 8, 8, 0, 0, 8},
        // The cell array does not fit: everything is rebuilt, keeping what lay below the old cell count.
        LengthsCase{"CellsTooShort", 3, 3, 3, 3, 3, 3, 3, 3},
        LengthsCase{"CellsTooShortRotationsLonger", 3, 8, 8, 8, 3, 3, 3, 8},
        LengthsCase{"CellsTooShortRotationsShorter", 3, 1, 0, 8, 3, 1, 0, 8},
        LengthsCase{"CellsTooLong", 10, 10, 10, 10, 8, 8, 8, 8},
        LengthsCase{"Nothing", 0, 0, 0, 0, 0, 0, 0, 0},
        LengthsCase{"OverlaysShort", 8, 8, 8, 2, 8, 8, 8, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateGrid, KeepsFlatIndicesWhenTheWidthChanges) {
    LevelElement a, b;
    LevelData level;
    level.gridSizeX = 2;
    level.gridSizeY = 2;
    // The flat index is y * width + x, so at width 2 the cell (1, 1) is 1 * 2 + 1 = 3. At width 3,
    // index 3 is 1 * 3 + 0. Widening a level therefore shifts its content across rows; the repair
    // does not move it back.
    level.gridCells = {&a, nullptr, nullptr, &b};
    level.gridSizeX = 3;  // widened: now 6 cells

    level.ValidateGrid();

    // b was at (1, 1); by flat index it stays at 3, which is now (0, 1).
    EXPECT_EQ(level.gridCells, (std::vector<LevelElement*>{&a, nullptr, nullptr, &b, nullptr, nullptr}));
}

struct ScaleCase {
    const char* name;
    Vector3 authored;
    Vector3 base;     // as a base scale, after the repair
    Vector3 overlay;  // as an overlay scale, after the repair
};

// Runs one scale through both places it can stand in, as a base scale and as an overlay scale,
// because the repair treats them differently.
class ValidateGridScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ValidateGridScales, OnlyBaseZeroScalesBecomeOne) {
    const ScaleCase& c = GetParam();
    LevelData level;
    level.gridSizeX = 1;
    level.gridSizeY = 1;
    // The arrays already fit the 1 by 1 grid, so the scales aren't dropped for their length and
    // any change comes from the zero check itself.
    level.gridCells = {nullptr};
    level.gridRotations = {0};
    level.gridScales = {c.authored};
    level.tileOverlays.resize(1);
    level.tileOverlays[0].scales = {c.authored};

    level.ValidateGrid();

    EXPECT_EQ(level.gridScales[0], c.base);
    EXPECT_EQ(level.tileOverlays[0].scales[0], c.overlay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateGridScales,
    ::testing::Values(ScaleCase{"Zero", {0, 0, 0}, kOne, {0, 0, 0}},
                      ScaleCase{"BelowEpsilon", {1e-6f, 0, 0}, kOne, {1e-6f, 0, 0}},
                      ScaleCase{"SmallButSet", {0.001f, 0, 0}, {0.001f, 0, 0}, {0.001f, 0, 0}},
                      ScaleCase{"FlatOnOneAxis", {1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
                      ScaleCase{"Negative", {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrainCase {
    const char* name;
    int trainIndex;
    int expectedIndex;
    bool keepsTrain;
};

class ValidateGridTrain : public ::testing::TestWithParam<TrainCase> {};

// The grid has 4 * 4 = 16 cells, so 15 is the last valid index. The cell arrays start out without
// authored content, since the check depends on the grid's size.
TEST_P(ValidateGridTrain, RemovesATrainOutsideTheGrid) {
    const TrainCase& c = GetParam();
    LevelElement train;
    LevelData level;
    level.gridSizeX = 4;
    level.gridSizeY = 4;
    level.levelTrain = &train;
    level.trainIndex = c.trainIndex;

    level.ValidateGrid();

    EXPECT_EQ(level.trainIndex, c.expectedIndex);
    EXPECT_EQ(level.levelTrain, c.keepsTrain ? &train : nullptr);
}

// From 16 upwards, both the index and the train are removed. Negative indices are left alone along
// with the train, and -5 isn't even turned into -1.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateGridTrain,
                         ::testing::Values(TrainCase{"LastCell", 15, 15, true},
                                           TrainCase{"CellCount", 16, -1, false},
                                           TrainCase{"FarBeyond", 1000, -1, false},
                                           TrainCase{"NoTrainMarker", -1, -1, true},
                                           TrainCase{"OtherNegative", -5, -5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

using Placement = EnvironmentExtraPlacement;

// The two old flags and the placements that replaced them, before and after the repair.
struct MigrationCase {
    const char* name;
    bool migrated, enableSea, enableRocks;
    Placement sea, rocks;
    Placement expectedSea, expectedRocks;
};

class ValidateGridMigration : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(ValidateGridMigration, ReadsTheOldFlagsOnce) {
    const MigrationCase& c = GetParam();
    LevelData level;
    level.hasMigratedEnvironmentExtras = c.migrated;
    level.enableSea = c.enableSea;
    level.enableRocks = c.enableRocks;
    level.seaPlacement = c.sea;
    level.rocksPlacement = c.rocks;

    level.ValidateGrid();

    EXPECT_EQ(level.seaPlacement, c.expectedSea);
    EXPECT_EQ(level.rocksPlacement, c.expectedRocks);
    // Holds in all cases, including those where both flags were off, so a level is marked as
    // migrated even if nothing changed.
    EXPECT_TRUE(level.hasMigratedEnvironmentExtras);
}

// A set flag wins over the placement already stored: the sea goes to the bottom and the rocks to
// the top. A flag that is off does not clear a placement, and once a level is migrated the flags
// have no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateGridMigration,
    ::testing::Values(
        MigrationCase{"SeaOverridesTop", false, true, false, Placement::TopOnly, Placement::Both,
                      Placement::BottomOnly, Placement::Both},
        MigrationCase{"RocksOverridesBottom", false, false, true, Placement::None, Placement::BottomOnly,
                      Placement::None, Placement::TopOnly},
        MigrationCase{"FalseFlagsLeavePlacements", false, false, false, Placement::Both, Placement::TopOnly,
                      Placement::Both, Placement::TopOnly},
        MigrationCase{"AlreadyMigratedIgnoresFlags", true, true, true, Placement::None, Placement::None,
                      Placement::None, Placement::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateGrid, MigrationDoesNotRunAgain) {
    LevelData level;
    level.enableSea = true;
    level.ValidateGrid();
    ASSERT_EQ(level.seaPlacement, Placement::BottomOnly);

    // Changes the flags after the first repair. If they were read again, the rocks would go to the
    // top; they have to stay at None, and the sea has to keep the placement set by hand.
    level.enableSea = false;
    level.seaPlacement = Placement::TopOnly;
    level.enableRocks = true;
    level.ValidateGrid();

    EXPECT_EQ(level.seaPlacement, Placement::TopOnly);
    EXPECT_EQ(level.rocksPlacement, Placement::None);
}

// Repairs run before every build, so a second one must find nothing left to do. Otherwise a level
// would change each time it is built.
TEST(ValidateGrid, SecondValidationChangesNothing) {
    LevelElement a;
    LevelData level;
    level.gridSizeX = 3;
    level.gridSizeY = 2;
    // Each array is wrong in its own way for six cells: three cells, seven rotations, two scales
    // with one of them zero, nine overlays, and a train index one past the end. The first call
    // thus goes through several repairs at once.
    level.gridCells = {&a, nullptr, &a};
    level.gridRotations = {1, 2, 3, 1, 2, 3, 1};
    level.gridScales = {{0, 0, 0}, {2, 2, 2}};
    level.tileOverlays.resize(9);
    level.tileOverlays[1].elements = {&a};
    level.trainIndex = 6;
    level.ValidateGrid();
    // A copy by value, so the second call can't change what it is compared with.
    const LevelData once = level;

    level.ValidateGrid();

    EXPECT_EQ(level.gridCells, once.gridCells);
    EXPECT_EQ(level.gridRotations, once.gridRotations);
    EXPECT_EQ(level.gridScales, once.gridScales);
    ASSERT_EQ(level.tileOverlays.size(), once.tileOverlays.size());
    EXPECT_EQ(level.tileOverlays[1].elements, once.tileOverlays[1].elements);
    EXPECT_EQ(level.trainIndex, once.trainIndex);
}

struct BadSizeCase {
    const char* name;
    int x, y;
};

class ValidateGridBadSize : public ::testing::TestWithParam<BadSizeCase> {};

// A size that can't be used must empty the level rather than leave arrays that no longer match it.
// Later code can then walk the level without meeting a cell.
TEST_P(ValidateGridBadSize, RefusesAndLeavesNoCells) {
    const BadSizeCase& c = GetParam();
    LevelElement a;
    LevelData level;
    level.SetName("Level_Broken");
    // The level starts with content in each array and a train on a valid cell, so the checks below
    // show that the call removed them and that they weren't empty to begin with.
    level.gridCells = {&a, &a};
    level.gridRotations = {1, 1};
    level.gridScales = {kAuthoredScale, kAuthoredScale};
    level.tileOverlays.resize(2);
    level.levelTrain = &a;
    level.trainIndex = 1;
    level.gridSizeX = c.x;
    level.gridSizeY = c.y;
    engine::LogCapture log;

    level.ValidateGrid();

    // Exactly one error, carrying both the class tag and the level's name, so whoever reads the
    // log can find the asset to correct.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining("[LevelData]"), 1);
    EXPECT_EQ(log.CountContaining("Level_Broken"), 1);
    EXPECT_TRUE(level.gridCells.empty());
    EXPECT_TRUE(level.gridRotations.empty());
    EXPECT_TRUE(level.gridScales.empty());
    EXPECT_TRUE(level.tileOverlays.empty());
    EXPECT_EQ(level.trainIndex, -1);
    EXPECT_EQ(level.levelTrain, nullptr);
    // The sizes may still be unusable here, so this also checks that the zone search copes with a
    // refused level.
    EXPECT_TRUE(level.GetMergedSpawnerZones().empty());
}

// Multiplying the sides in int and testing the result is not enough. 65536 * 65536 is 2 to the
// power of 32, which leaves 0 in 32 bits, and 46340 * 46340 = 2147395600 still fits. The last two
// cases have a small product, so each side has to be held against the limit on its own.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateGridBadSize,
                         ::testing::Values(BadSizeCase{"NegativeDepth", 4, -3},
                                           BadSizeCase{"NegativeWidth", -4, 3},
                                           // The product of two negative sides is positive.
                                           BadSizeCase{"BothNegative", -2, -2},
                                           BadSizeCase{"ProductOverflows", 65536, 65536},
                                           BadSizeCase{"ProductJustPastInt", INT_MAX, 2},
                                           // Under the int range, but gigabytes of cells.
                                           BadSizeCase{"ProductJustUnderInt", 46340, 46340},
                                           BadSizeCase{"WiderThanTheLargest", LevelData::MaxGridSize + 1, 1},
                                           BadSizeCase{"DeeperThanTheLargest", 1, LevelData::MaxGridSize + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateGrid, TheLargestGridKeepsItsCells) {
    LevelData level;
    // The limit itself is allowed; one more on either side is refused in the cases above.
    level.gridSizeX = LevelData::MaxGridSize;
    level.gridSizeY = LevelData::MaxGridSize;
    engine::LogCapture log;

    level.ValidateGrid();

    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(level.gridCells.size(), size_t(LevelData::MaxGridSize * LevelData::MaxGridSize));
}

TEST(ValidateGrid, ZeroWidthIsAnEmptyGridWithoutError) {
    LevelData level;
    // Zero is treated differently from a negative side: the level has no cells, but nothing is
    // logged.
    level.gridSizeX = 0;
    engine::LogCapture log;

    level.ValidateGrid();

    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(level.gridCells.empty());
}

}  // namespace
}  // namespace Velmor::Quenderholt
