// The stopper markers (the idle disc, the waiting disc and its arrows) drawn as the game camera sees them on
// every ground colour the shipped presets paint: most of each one's outer edge stands out in brightness from
// the ground around it, on the white snow as on the green grass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ColorPresetDatabase.h"
#include "OffscreenAssetsFixture.h"
#include "Rails.h"
#include "support/OffscreenRenderer.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"

namespace Velmor::Quenderholt {
namespace {

class MarkerContrast : public OffscreenAssetsFixture<360, 640> {
protected:
    void SetUp() override {
        OffscreenAssetsFixture::SetUp();
        if (IsSkipped()) return;
        // The game scene's sun and its camera's viewing direction, at about the distance a board is framed from.
        engine::GameObject* sun = engine::GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({55, -35, 0});
        auto* light = sun->AddComponent<engine::Light>();
        light->color = {1.0f, 0.97f, 0.9f, 1.0f};
        light->intensity = 0.8f;
        camera_ = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        camera_->fieldOfView = 50.0f;
        const engine::Vector3 target{0, 0, -1.5f};
        camera_->transform()->SetPosition(target + engine::Math::Normalized(engine::Vector3(0, 50, -23)) * 7.0f);
        camera_->transform()->LookAt(target, engine::kUp);

        // A ground plane in the level ground's material, and a junction whose entry stopper is looked at.
        ground_ = engine::AssetDatabase::Load<engine::Material>("Mat_Grass");
        ASSERT_NE(ground_, nullptr);
        engine::GameObject* plane = engine::GameObject::Create("Ground");
        auto* mesh = plane->AddComponent<engine::MeshFilter>();
        mesh->shape = engine::PrimitiveShape::Plane;
        mesh->size = {40, 1, 40};
        plane->AddComponent<engine::MeshRenderer>()->SetSharedMaterials({ground_});
        engine::GameObject* junction = engine::Instantiate(engine::AssetDatabase::FindTemplate("Junction_Fork"));
        ASSERT_NE(junction, nullptr);
        for (Rails* r : junction->GetComponentsInChildren<Rails>(true)) {
            if (r->gameObject()->Name() == "J_Stopper") stopper_ = r;
        }
        ASSERT_NE(stopper_, nullptr);
        Frames(1);  // the stopper's start hides its paths and indicators
    }

    std::vector<uint8_t> Shoot(const std::string& file) {
        render_->RequestScreenshot(file);
        Frames(1);
        return render_->ReadFramebuffer();
    }
    static float Luminance(const uint8_t* p) { return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f; }

    using Mask = std::vector<bool>;
    static bool Differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t pixel) {
        const size_t i = pixel * 4;
        return std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30;
    }
    // The pixels a marker covers, found on a magenta ground that nothing of it resembles.
    Mask Footprint(engine::GameObject* marker, const std::string& file) {
        ground_->SetColor("_BaseColor", {1, 0, 1, 1});
        marker->SetActive(false);
        const std::vector<uint8_t> without = Shoot(file + "_mask_without.png");
        marker->SetActive(true);
        const std::vector<uint8_t> with = Shoot(file + "_mask.png");
        Mask mask(static_cast<size_t>(kWidth) * kHeight);
        for (size_t p = 0; p < mask.size(); ++p) mask[p] = Differs(with, without, p);
        return mask;
    }
    // How well a marker's outer edge stands out on the ground as it is painted now: the share of the pixels
    // along the edge of its footprint whose luminance differs from the bare ground's by 0.3 or more.
    float EdgeContrast(engine::GameObject* marker, const Mask& mask, const std::string& file) {
        marker->SetActive(false);
        const std::vector<uint8_t> without = Shoot(file + "_without.png");
        marker->SetActive(true);
        const std::vector<uint8_t> with = Shoot(file + ".png");
        auto covered = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < kWidth && y < kHeight && mask[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
        };
        int edge = 0, standing = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!covered(x, y) || (covered(x - 1, y) && covered(x + 1, y) && covered(x, y - 1) && covered(x, y + 1))) continue;
                const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
                ++edge;
                standing += std::fabs(Luminance(&with[i]) - Luminance(&without[i])) >= 0.3f ? 1 : 0;
            }
        }
        EXPECT_GT(edge, 20) << marker->Name() << " hardly covers anything";
        return edge > 0 ? static_cast<float>(standing) / static_cast<float>(edge) : 0.0f;
    }

    engine::Camera* camera_ = nullptr;
    engine::Material* ground_ = nullptr;
    Rails* stopper_ = nullptr;
};

TEST_F(MarkerContrast, EveryMarkerStandsOutOnEveryShippedGroundColour) {
    auto* presets = engine::AssetDatabase::Load<ColorPresetDatabase>("ColorPresetDatabase");
    ASSERT_NE(presets, nullptr);
    ASSERT_FALSE(presets->presets.empty());
    const std::string dir = testing_support::ScreenshotDir("markers").string() + "/";
    // Each marker in the state it shows in: the big disc while the stopper is idle, the rest while a train waits.
    struct Marker {
        engine::GameObject* object;
        bool waiting;
        Mask mask;
    };
    std::vector<Marker> markers;
    stopper_->HideIndicators();
    markers.push_back({stopper_->bigCircle.Get(), false, Footprint(stopper_->bigCircle.Get(), dir + "idle")});
    stopper_->ShowIndicators();
    for (engine::GameObject* m : {stopper_->smallCircle.Get(), stopper_->arrowRight.Get(), stopper_->arrowLeft.Get()})
        markers.push_back({m, true, Footprint(m, dir + m->Name())});
    for (const ColorPalettePreset& preset : presets->presets) {
        SCOPED_TRACE(preset.presetName);
        ASSERT_FALSE(preset.colors.empty());
        ground_->SetColor("_BaseColor", preset.colors[0]);  // the first colour paints the ground
        std::string name = preset.presetName;
        for (char& c : name) c = c == ' ' ? '_' : c;
        for (const Marker& m : markers) {
            if (m.waiting) stopper_->ShowIndicators();
            else stopper_->HideIndicators();
            const float contrast = EdgeContrast(m.object, m.mask, dir + name + "_" + m.object->Name());
            // A white disc or cone alone keeps 0.1 to 0.5 of its edge apart from most grounds; outlined, over 0.55.
            EXPECT_GE(contrast, 0.55f) << m.object->Name();
        }
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
