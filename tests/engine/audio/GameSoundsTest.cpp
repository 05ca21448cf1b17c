/*
 * Loads the built sounds folder into the asset database and checks each clip the game expects for
 * channels, length, loudness and the way it ends, so that a missing or nearly silent sound fails
 * here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"

using namespace engine;

namespace {

// The clips the build synthesises (tools/make_sounds.py) for the game's audio settings.
TEST(GameSounds, EveryClipIsBuiltAudibleAndLoopsJoinWithoutAClick) {
    std::filesystem::path folder = std::filesystem::path(QH_GENERATED_ASSETS_DIR) / "sounds";
    ASSERT_EQ(AssetDatabase::LoadDirectory(folder), 0);
    struct Expected {
        const char* name;
        bool loops;
    };
    const Expected clips[] = {
        {"ui_click_01", false}, {"ui_click_02", false}, {"ui_timer", true},
        {"train_win", false},   {"train_crash", false}, {"train_moving", true},
        {"train_stop", false},  {"coin_fill", false},   {"passengers_fill", false},
    };
    for (const Expected& e : clips) {
        SCOPED_TRACE(e.name);
        AudioClip* clip = AssetDatabase::Load<AudioClip>(e.name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_GT(clip->Length(), 0.02f);
        EXPECT_LT(clip->Length(), 2.0f);
        int peak = 0;
        // Widened to int first, so that -32768 counts as 32768, which int16_t cannot hold.
        for (int16_t s : clip->Samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 10000);
        const auto& s = clip->Samples();
        if (e.loops) {
            // A loop plays its first sample right after its last, so a large step between the two
            // would be heard as a click on every pass.
            EXPECT_LT(std::abs(s.back() - s.front()), 2500);  // the seam is continuous
        } else {
            EXPECT_LT(std::abs(static_cast<int>(s.back())), 1000);  // one-shots end quiet
        }
    }
    AssetDatabase::Clear();
}

}  // namespace
