// The game finds its content from its executable's folder. A test executable sits in the build tree beside
// the game, so it sees the build tree's list of folders (an installed copy is run by the install test).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/AssetDatabase.h"

namespace fs = std::filesystem;
using engine::AssetDatabase;

TEST(AssetRoots, TheBuildTreeListsTheGeneratedFilesBeforeTheSourceTreesAssets) {
    std::vector<fs::path> expected = {QH_GENERATED_ASSETS_DIR, QH_ASSETS_DIR};
    EXPECT_EQ(AssetDatabase::DefaultRoots(), expected);
}

TEST(AssetRoots, AFileIsFoundInTheFirstRootThatHasIt) {
    struct Case {
        fs::path relative;
        fs::path expected;
    };
    const Case cases[] = {
        {"fonts/DejaVuSans.ttf", fs::path(QH_GENERATED_ASSETS_DIR) / "fonts/DejaVuSans.ttf"},
        {"scenes/Boot.json", fs::path(QH_ASSETS_DIR) / "scenes/Boot.json"},
        // Found nowhere: where the first root would have it, so that the error names a real place.
        {"fonts/Missing.ttf", fs::path(QH_GENERATED_ASSETS_DIR) / "fonts/Missing.ttf"},
    };
    for (const Case& c : cases) EXPECT_EQ(AssetDatabase::FindInDefaultRoots(c.relative), c.expected) << c.relative;
}
