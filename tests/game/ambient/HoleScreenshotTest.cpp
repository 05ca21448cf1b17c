// A shipped level drawn offscreen from straight above with a hole cut into its ground: inside the hole the
// sky shows through, around it the grass is untouched, and the hole closes when its cutter is switched off.
// The pictures are kept for review under test-output/ next to the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelBuilder.h"
#include "LevelData.h"
#include "TerrainHoleCutter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Shader.h"
#include "support/EngineFixture.h"
#include "support/OffscreenRenderer.h"

namespace Velmor::Quenderholt {
namespace {

// Renders a level into an offscreen buffer and judges single pixels by colour. SetUp attaches the
// renderer and loads the assets, BuildFromAbove places level, sun and camera, Shoot draws a frame
// and keeps its pixels, and PixelAt turns a world position into one of them. That order matters:
// PixelAt uses the centre stored by BuildFromAbove and the pixels of the latest Shoot.
class HoleScreenshot : public testing_support::EngineFixture {
protected:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;
    // Half the height of the view in world units. The picture covers 20 by 11.25 units, so one
    // unit is 24 pixels in both directions.
    static constexpr float kOrthoSize = 10.0f;

    void SetUp() override {
        EngineFixture::SetUp();
        // Global shader values are shared between tests, so they are cleared before and after each
        // one to keep a hole from leaking into another picture.
        engine::Shader::ClearGlobals();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), kWidth, kHeight);
        // Machines without a GL context skip the test instead of failing it. The rest of SetUp and
        // the test body do not run then, but TearDown still does.
        if (!offscreen.renderer) GTEST_SKIP() << "no offscreen GL context: " << offscreen.error;
        render_ = offscreen.renderer;
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        outputDir_ = testing_support::ScreenshotDir("ambient");
    }
    void TearDown() override {
        EngineFixture::TearDown();
        engine::Shader::ClearGlobals();
    }

    void BuildFromAbove(const char* levelName) {
        LevelData* level = engine::AssetDatabase::Load<LevelData>(levelName);
        ASSERT_NE(level, nullptr);
        engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>()->BuildLevel(level);
        engine::GameObject* sun = engine::GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({60, -30, 0});
        sun->AddComponent<engine::Light>();
        engine::GameObject* cameraObject = engine::GameObject::Create("Camera");
        // A pitch of 90 degrees looks straight down, which lines picture x up with world x and
        // picture y with world z.
        cameraObject->transform()->SetEulerAngles({90, 0, 0});
        engine::Camera* camera = cameraObject->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = kOrthoSize;
        // The sky colour has to stay clearly blue for IsSky: blue leads red and green by 0.5,
        // about 127 of 255, against a required margin of 60.
        camera->backgroundColor = {0.1f, 0.1f, 0.6f, 1};
        // The middle of the grid on the ground plane, so y holds a world z here.
        centre_ = {level->gridSizeX * 0.5f, level->gridSizeY * 0.5f};
        cameraObject->transform()->SetPosition({centre_.x, 30, centre_.y});
    }
    void Shoot(const std::string& name) {
        const std::string file = (outputDir_ / name).string();
        // The request must precede the frame, as the picture is taken from the frame that follows.
        render_->RequestScreenshot(file);
        Frames(1);
        pixels_ = render_->ReadFramebuffer();
        // Four bytes per pixel, 270 * 480 * 4 = 518400 in all. PixelAt relies on this size for its
        // index.
        ASSERT_EQ(pixels_.size(), static_cast<size_t>(kWidth * kHeight * 4));
        RecordProperty("screenshot", file);
    }
    // Maps world x and z to a pixel: the centre lands on (135, 240), and one unit to the right is
    // 24 pixels on, at x 159. Rows grow with z. Points outside the view are clamped to the border,
    // and the pointer is valid until the next Shoot replaces the pixels.
    const uint8_t* PixelAt(float worldX, float worldZ) const {
        const float halfW = kOrthoSize * kWidth / static_cast<float>(kHeight);
        const int x = std::clamp(static_cast<int>((0.5f + (worldX - centre_.x) / (2 * halfW)) * kWidth), 0, kWidth - 1);
        const int y = std::clamp(static_cast<int>((0.5f + (worldZ - centre_.y) / (2 * kOrthoSize)) * kHeight), 0, kHeight - 1);
        return &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    }
    // Asks for a lead over both other channels rather than an exact colour, so lighting and
    // texture may vary the shade.
    static bool IsGrass(const uint8_t* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; }
    static bool IsSky(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 60; }

    engine::RenderModule* render_ = nullptr;
    std::filesystem::path outputDir_;
    engine::Vector2 centre_{0.0f};
    std::vector<uint8_t> pixels_;
};

TEST_F(HoleScreenshot, HoleInTheGroundShowsWhatLiesBelowAndClosesWhenSwitchedOff) {
    BuildFromAbove("Level_01");
    // A two-by-two tile hole over the empty grass around tile (7, 2): a unit box scaled up, deep enough to
    // take the ground boards in.
    engine::GameObject* hole = engine::GameObject::Create("Hole");
    hole->transform()->SetPosition({7.5f, 0.0f, 2.5f});
    // The box is centred on its position, so it covers x 6.5 to 8.5 and z 1.5 to 3.5. The outer
    // probes inside the hole lie 0.3 units from its corners.
    hole->transform()->SetLocalScale({2.0f, 1.0f, 2.0f});
    hole->AddComponent<TerrainHoleCutter>();

    struct Probe {
        float x, z;
        bool inHole;
    };
    // The last grass point, at z 4.5, is only one unit beyond the hole's edge and would catch a
    // cut that is too large.
    const Probe probes[] = {
        {7.5f, 2.5f, true},  {6.8f, 1.8f, true},  {8.2f, 3.2f, true},  // inside the box
        {3.5f, 11.5f, false}, {2.5f, 7.5f, false}, {8.5f, 4.5f, false},  // grass elsewhere
    };
    Shoot("level_01_hole.png");
    for (const Probe& p : probes) {
        const uint8_t* px = PixelAt(p.x, p.z);
        if (p.inHole) {
            EXPECT_TRUE(IsSky(px)) << "hole at " << p.x << ", " << p.z << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
        } else {
            EXPECT_TRUE(IsGrass(px)) << "grass at " << p.x << ", " << p.z << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
        }
    }

    hole->SetActive(false);
    Shoot("level_01_hole_closed.png");
    // All probes are grass now, including those inside the former hole, which also proves that the
    // sky seen there before came from the cutter and not from a gap in the level.
    for (const Probe& p : probes) EXPECT_TRUE(IsGrass(PixelAt(p.x, p.z))) << "closed at " << p.x << ", " << p.z;
}

}  // namespace
}  // namespace Velmor::Quenderholt
