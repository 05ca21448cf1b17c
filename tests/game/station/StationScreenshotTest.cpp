// The shipped station drawn at both phone sizes, with the live skin models in their slots and the equipped
// train in the showcase. The models' pixels are found by drawing the frame again with them hidden: every
// pixel they change must lie inside its slot's rounded rectangle, and every slot on the page shows one.
// The screenshots are kept for review under test-output/station/ next to the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "StationManager.h"
#include "UI/UIGameplay.h"
#include "UI/UIStation.h"
#include "e2e/ScreensWorld.h"
#include "engine/ui/RectTransform.h"
#include "support/OffscreenRenderer.h"

namespace Velmor::Quenderholt {
namespace {

namespace fs = std::filesystem;

struct ScreenRect {
    float x0, y0, x1, y1, radius;
    bool Contains(float x, float y) const {
        const float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    }
};

class StationScreenshot : public e2e::ScreensWorld {
protected:
    StationManager* Station() const { return engine::FindObjectOfType<StationManager>(true); }

    // The slot's rounded rectangle on screen, as its background draws it.
    ScreenRect SlotOnScreen(int skin) const {
        auto* rect = static_cast<engine::RectTransform*>(Station()->SlotButton(skin)->transform());
        engine::Vector3 corners[4];
        rect->GetWorldCorners(corners);
        const float scale = (corners[2].x - corners[0].x) / rect->rect().width;
        const engine::Sprite* sprite = Station()->SlotBackground(skin)->sprite;
        return {corners[0].x, corners[0].y, corners[2].x, corners[2].y, sprite->cornerRadius * scale};
    }

    void OpenStation(int width, int height) {
        StartGame(width, height, 0);
        ASSERT_TRUE(render_) << "no GL context";
        SaveController::SetPlayerCoins(3000);
        SaveController::SetUnlockedSkins({0, 2, 4});
        SaveController::SetSelectedSkin(2);
        Tap(UIManager::Instance()->GameplayPanel()->stationButton.Get());
        RunFor(0.5);  // the panel is up; the slots are sliding in
        ASSERT_TRUE(Station()->IsInitialized());
    }
    // Holds every slide where it is, so that two frames differ only by what the test hides.
    void Freeze() {
        engine::Time::setTimeScale(0.0f);
        Frames(1);
    }
    void Thaw() { engine::Time::setTimeScale(1.0f); }

    fs::path OutputFile(const std::string& name) const {
        static const fs::path dir = testing_support::ScreenshotDir("station");
        return dir / name;
    }

    void SetSlotModelsShown(bool shown) {
        for (const UISlotModelData& record : Station()->SlotModels()) record.model->SetActive(shown);
    }

    // Mid-slide, models reach over their slots' edges, so only the clipping is checked; at rest every slot
    // shows its whole model.
    void ExpectModelsClippedToTheirSlots(bool atRest) {
        const std::string size = std::to_string(width_) + "x" + std::to_string(height_) + (atRest ? "" : "_sliding");
        const fs::path file = OutputFile("station_" + size + ".png");
        const std::vector<uint8_t> with = Shoot(file.string());
        ASSERT_TRUE(fs::exists(file)) << file;
        RecordProperty("station_" + size, file.string());
        SetSlotModelsShown(false);
        const std::vector<uint8_t> without = Shoot(OutputFile("station_" + size + "_no_models.png").string());
        SetSlotModelsShown(true);
        ASSERT_EQ(with.size(), without.size());

        std::vector<ScreenRect> slots;
        for (int skin = 0; skin < 9; ++skin) slots.push_back(SlotOnScreen(skin));
        std::vector<int> inside(slots.size(), 0);
        int outside = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
                const int change = std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                                   std::abs(with[i + 2] - without[i + 2]);
                if (change <= 6) continue;
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                auto slot = std::find_if(slots.begin(), slots.end(), [&](const ScreenRect& r) { return r.Contains(px, py); });
                if (slot == slots.end()) ++outside;
                else ++inside[static_cast<size_t>(slot - slots.begin())];
            }
        }
        EXPECT_EQ(outside, 0) << "model pixels outside every slot's rounded rectangle";
        EXPECT_GT(*std::max_element(inside.begin(), inside.end()), 0);
        if (!atRest) return;
        const float slotArea = (slots[0].x1 - slots[0].x0) * (slots[0].y1 - slots[0].y0);
        for (size_t s = 0; s < slots.size(); ++s) {
            EXPECT_GT(inside[s], slotArea * 0.15f) << "skin " << s << "'s model shows in its slot";
            EXPECT_LT(inside[s], slotArea * 0.9f) << "skin " << s << "'s slot keeps its background around the model";
        }
    }

    void CheckWhileSlidingAndAtRest() {
        Freeze();
        ExpectModelsClippedToTheirSlots(false);
        Thaw();
        RunFor(3.0);  // past the slide-in of the slots and the showcase's drive-in
        Freeze();
        ExpectModelsClippedToTheirSlots(true);
        Thaw();
    }
};

TEST_F(StationScreenshot, ModelsSitInsideTheirSlotsAtFullSize) {
    OpenStation(1080, 1920);
    CheckWhileSlidingAndAtRest();
}

TEST_F(StationScreenshot, ModelsSitInsideTheirSlotsAtHalfSize) {
    OpenStation(540, 960);
    CheckWhileSlidingAndAtRest();
}

}  // namespace
}  // namespace Velmor::Quenderholt
