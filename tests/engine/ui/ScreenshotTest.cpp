#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "UITestSupport.h"
#include "support/OffscreenRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/CameraView.h"

using namespace engine;
using namespace ui_test;

namespace {

// Mesa's driver keeps a few allocations until it is unloaded with the context; pinning it in memory keeps
// them reachable, so the leak checker does not report the driver's own memory.
[[maybe_unused]] const bool kDriverPinned = [] {
    for (const char* lib : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}();

struct Rgb {
    int r, g, b;
};

// Draws a sample panel into an offscreen 270 x 480 window (a quarter of the reference resolution) and
// checks its pixels.
class ScreenshotTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Input::Reset();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), 270, 480);
        ASSERT_TRUE(offscreen.renderer) << "no offscreen GL context: " << offscreen.error;
        renderer_ = offscreen.renderer;
        ui_ = Engine().AddModule(std::make_unique<UIModule>());
    }

    Rgb Pixel(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    void Capture() {
        width_ = renderer_->FramebufferWidth();
        pixels_ = renderer_->ReadFramebuffer();
        ASSERT_EQ(pixels_.size(), static_cast<size_t>(width_) * renderer_->FramebufferHeight() * 4);
    }

    RenderModule* renderer_ = nullptr;
    UIModule* ui_ = nullptr;
    std::vector<uint8_t> pixels_;
    int width_ = 0;
};

bool Near(Rgb c, int r, int g, int b, int tolerance = 12) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

TEST_F(ScreenshotTest, SamplePanelWithTextDrawsCrispShapesFillsAndGlyphs) {
    Canvas* canvas = MakeCanvas("Canvas");
    // 800 x 600 units = 200 x 150 pixels around the screen's centre (135, 240): x 35..235, y 165..315.
    Image* panel = MakeImage("Panel", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 600}},
                             Color(0.1f, 0.2f, 0.8f));
    panel->shape = ImageShape::RoundedRectangle;
    panel->cornerRadius = 100;  // 25 pixels
    Image* dot = MakeImage("Dot", panel->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-250, 150}, {200, 200}},
                           Color(1, 0, 0));
    dot->shape = ImageShape::Circle;  // centre (72.5, 277.5), radius 25 pixels
    Image* ring = MakeImage("Ring", panel->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-90, 150}, {120, 120}},
                            Color(1, 1, 0));
    ring->shape = ImageShape::Circle;  // centre (112.5, 277.5), radius 15 pixels
    ring->outlineWidth = 24;           // 6 pixels
    Image* track = MakeImage("Track", panel->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -150}, {600, 80}},
                             Color(0.5f, 0.5f, 0.5f));
    Image* fill = MakeImage("Fill", track->gameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, Color(0, 1, 0));
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillAmount = 0.5f;  // the bar spans x 60..210 at y 192.5..212.5; green up to x 135
    GameObject* labelObject =
        MakeRect("Label", panel->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {150, 150}, {400, 200}});
    auto* label = labelObject->AddComponent<Text>();
    label->text = "Hi";
    label->fontSize = 160;  // 40 pixels
    label->alignment = TextAnchor::MiddleCenter;
    label->color = Color::White();  // box x 122.5..222.5, y 252.5..302.5

    Frames(1);
    Capture();
    if (const char* path = std::getenv("QH_UI_SCREENSHOT")) {
        renderer_->RequestScreenshot(path);
        Frames(1);
    }
    EXPECT_LE(ui_->stats().drawCalls, 1) << "shapes and text share one draw call";

    EXPECT_TRUE(Near(Pixel(10, 10), 0, 0, 0)) << "background";
    EXPECT_TRUE(Near(Pixel(135, 240), 26, 51, 204)) << "panel";
    EXPECT_TRUE(Near(Pixel(37, 240), 26, 51, 204)) << "panel's straight edge";
    EXPECT_TRUE(Near(Pixel(37, 167), 0, 0, 0)) << "the rounded corner is cut away";
    EXPECT_TRUE(Near(Pixel(72, 277), 255, 0, 0)) << "circle";
    EXPECT_TRUE(Near(Pixel(72 + 21, 277 + 21), 26, 51, 204)) << "outside the circle, inside its square";
    Rgb edge = Pixel(72 + 25, 277);  // on the rim: a blend of red and blue
    EXPECT_GT(edge.r, 40);
    EXPECT_GT(edge.b, 40);
    EXPECT_TRUE(Near(Pixel(112, 277), 26, 51, 204)) << "inside the ring";
    EXPECT_TRUE(Near(Pixel(124, 277), 255, 255, 0)) << "on the ring";
    EXPECT_TRUE(Near(Pixel(112, 289), 255, 255, 0)) << "on the ring, above";
    EXPECT_TRUE(Near(Pixel(130, 277), 26, 51, 204)) << "outside the ring";
    EXPECT_TRUE(Near(Pixel(80, 202), 0, 255, 0)) << "filled half of the bar";
    EXPECT_TRUE(Near(Pixel(190, 202), 128, 128, 128)) << "empty half of the bar";

    int white = 0, blue = 0, total = 0;
    for (int y = 253; y < 302; ++y) {
        for (int x = 123; x < 222; ++x) {
            Rgb c = Pixel(x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200;
            blue += Near(c, 26, 51, 204);
            ++total;
        }
    }
    EXPECT_GT(white, total / 20) << "the glyphs show";
    EXPECT_GT(blue, total / 3) << "and leave the panel between them";
    // "H" has two stems: a row through its lower half crosses white twice.
    int runs = 0;
    bool inWhite = false;
    for (int x = 123; x < 222; ++x) {
        bool w = Pixel(x, 268).r > 200;
        runs += w && !inWhite;
        inWhite = w;
    }
    EXPECT_GE(runs, 3) << "H's two stems and the i";
}

TEST_F(ScreenshotTest, CameraViewsAndMasksDrawInTheirPlaceInTheUI) {
    Canvas* canvas = MakeCanvas("Canvas");
    MakeImage("Backdrop", canvas->gameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, Color(0.1f, 0.2f, 0.8f));
    // A camera clearing to yellow, drawn in a 400 x 400 slot (100 x 100 pixels) at the centre.
    auto* camera = GameObject::Create("SlotCamera")->AddComponent<Camera>();
    camera->SetEnabled(false);
    camera->backgroundColor = Color(1, 1, 0);
    auto* view = MakeRect("Slot", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}})
                     ->AddComponent<CameraView>();
    view->camera = camera;
    // Drawn after the view: a red badge over its lower-left corner.
    MakeImage("Badge", canvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, -200}, {100, 100}},
              Color(1, 0, 0));
    // A 40-pixel mask near the top (x 115..155, y 430..470); a wide green bar in it shows only there.
    GameObject* window = MakeRect("Window", canvas->gameObject(), {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {160, 160}});
    window->AddComponent<RectMask2D>();
    MakeImage("Bar", window, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 80}}, Color(0, 1, 0));

    Frames(1);
    Capture();
    if (const char* path = std::getenv("QH_UI_SCREENSHOT")) {
        renderer_->RequestScreenshot(std::string(path) + ".view.png");
        Frames(1);
    }
    EXPECT_TRUE(Near(Pixel(135, 240), 255, 255, 0)) << "the camera's view inside the slot";
    EXPECT_TRUE(Near(Pixel(135, 300), 26, 51, 204)) << "the backdrop outside it";
    EXPECT_TRUE(Near(Pixel(88, 193), 255, 0, 0)) << "the badge drawn after the view covers it";
    EXPECT_TRUE(Near(Pixel(135, 450), 0, 255, 0)) << "the bar inside the mask";
    EXPECT_TRUE(Near(Pixel(30, 450), 26, 51, 204)) << "the bar cut off outside the mask";
}

}  // namespace
