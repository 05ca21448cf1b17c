// The problem box of a debug build drawn offscreen over an empty scene with nothing loaded: a dark box hangs
// from the top-left corner holding white text, the rest of the screen is untouched, and a tap inside it clears
// the screen for good. The pictures are kept for review under test-output/ next to the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BuildDiagnostics.h"
#include "SaveController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/platform/Device.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UIModule.h"
#include "support/EngineFixture.h"
#include "support/OffscreenRenderer.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

namespace fs = std::filesystem;

class PanelScreenshot : public testing_support::EngineFixture {
protected:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;
    // The box: x 8 .. 262, y 8 .. 8 + 480 * 0.4 = 200 from the top.
    static constexpr int kBoxBottomFromTop = 200;

    void SetUp() override {
        EngineFixture::SetUp();
        engine::Input::Reset();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        GameTestHooks::ResetSaveController();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), kWidth, kHeight);
        if (!offscreen.renderer) GTEST_SKIP() << "no offscreen GL context: " << offscreen.error;
        render_ = offscreen.renderer;
        Engine().AddModule(std::make_unique<engine::UIModule>());
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR), 0);  // the font
        engine::Camera* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        camera->backgroundColor = {0.2f, 0.7f, 0.3f, 1};
        outputDir_ = testing_support::ScreenshotDir("diagnostics");
    }
    void TearDown() override {
        engine::Input::Reset();
        EngineFixture::TearDown();
        engine::Device::Reset();
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(nullptr);
    }

    void Shoot(const char* name) {
        render_->RequestScreenshot((outputDir_ / name).string());
        Frames(1);
        EXPECT_TRUE(render_->LastScreenshotWritten()) << name;
        pixels_ = render_->ReadFramebuffer();
        ASSERT_EQ(pixels_.size(), static_cast<size_t>(kWidth * kHeight * 4));
    }
    // Pixels counted from the top-left corner; the framebuffer's rows run from the bottom.
    const uint8_t* At(int x, int yFromTop) const {
        const size_t row = static_cast<size_t>(kHeight - 1 - yFromTop);
        return &pixels_[(row * kWidth + static_cast<size_t>(x)) * 4];
    }
    static bool IsBackground(const uint8_t* p) { return p[1] > 150 && p[0] < 80 && p[2] < 110; }
    static bool IsBoxShade(const uint8_t* p) { return p[0] < 30 && p[1] < 60 && p[2] < 30 && p[1] > 20; }
    static bool IsWhiteText(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

    struct Census {
        int shade = 0, text = 0, background = 0, total = 0;
    };
    Census Count(int x0, int y0, int x1, int y1) const {
        Census c;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = At(x, y);
                c.shade += IsBoxShade(p);
                c.text += IsWhiteText(p);
                c.background += IsBackground(p);
                ++c.total;
            }
        }
        return c;
    }

    engine::RenderModule* render_ = nullptr;
    fs::path outputDir_;
    std::vector<uint8_t> pixels_;
};

TEST_F(PanelScreenshot, DebugBuildShowsTheProblemsUntilTheBoxIsTapped) {
    // The debug path, whatever this test program was compiled as; a release build never makes the object.
    BuildDiagnostics* diagnostics = BuildDiagnostics::CreateFor(true);
    ASSERT_NE(diagnostics, nullptr);
    Frames(2);
    ASSERT_FALSE(diagnostics->FailedLines().empty());
    EXPECT_NE(diagnostics->LastReport().find(", vSync 0, screen "), std::string::npos)
        << "an offscreen window swaps unsynced:\n" << diagnostics->LastReport();
    Shoot("diagnostics_panel.png");

    const Census box = Count(8 + 2, 8 + 2, kWidth - 8 - 2, kBoxBottomFromTop - 2);
    EXPECT_GT(box.shade, box.total * 3 / 4) << "a dark box over the scene";
    EXPECT_GT(box.text, 300) << "white problem lines in it";
    EXPECT_EQ(box.background, 0);
    // The heading and the first lines sit along the top; text starts at the left padding.
    EXPECT_GT(Count(8, 8, kWidth - 8, 40).text, 50);
    EXPECT_EQ(Count(8, 8, 8 + 5, kBoxBottomFromTop).text, 0) << "the padding stays clear";

    const Census below = Count(0, kBoxBottomFromTop + 3, kWidth, kHeight);
    EXPECT_EQ(below.background, below.total) << "below the box the scene is untouched";
    const Census margin = Count(0, 0, kWidth, 6);
    EXPECT_EQ(margin.background, margin.total) << "the box hangs 8 pixels below the top";

    // A tap inside (input counts pixels from the bottom-left corner) hides the box; later reports keep it hidden.
    engine::Input::InjectPress({40.0f, kHeight - 40.0f});
    Frames(1);
    engine::Input::InjectRelease({40.0f, kHeight - 40.0f});
    diagnostics->ReportNow();
    Shoot("diagnostics_panel_tapped.png");
    const Census cleared = Count(0, 0, kWidth, kHeight);
    EXPECT_EQ(cleared.background, cleared.total) << "nothing drawn over the scene after the tap";
}

}  // namespace
}  // namespace Velmor::Quenderholt
