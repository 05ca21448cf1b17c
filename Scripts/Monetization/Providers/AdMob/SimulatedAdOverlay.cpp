/*
 * Puts the ads of the simulated network on screen. InstallFor builds a canvas with a banner strip
 * and a full-screen panel, both hidden, and registers three callbacks with the network as its
 * presenter. From then on the network drives the overlay through them: a banner is shown and
 * hidden by its id, while a full-screen ad stays up until its button runs Close, which passes the
 * tap back through the stored callback.
 */
#include "Monetization/Providers/AdMob/SimulatedAdOverlay.h"

#include <algorithm>

#include "Monetization/Providers/Dummy/DummyAdController.h"
#include "engine/platform/desktop/SimulatedAdNetwork.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt::Monetization {

ENGINE_REGISTER_COMPONENT(SimulatedAdOverlay);

engine::Ref<SimulatedAdOverlay> SimulatedAdOverlay::instance_;
engine::AdsSdkBackend* SimulatedAdOverlay::presentedNetwork_ = nullptr;

namespace {
const engine::Color kBannerColour{0.85f, 0.85f, 0.85f, 1.0f};
const engine::Color kFullScreenColour{0.1f, 0.1f, 0.12f, 1.0f};
const engine::Color kCloseColour{0.35f, 0.35f, 0.4f, 1.0f};
// Density-independent pixels to the overlay's units: a phone is about 360 dp wide, the layout 1080.
constexpr float kUnitsPerDp = 3.0f;
}  // namespace

void SimulatedAdOverlay::InstallFor(engine::AdsSdkBackend& backend) {
    auto* network = dynamic_cast<engine::SimulatedAdNetwork*>(&backend);
    // A backend of another type fails the cast and is left alone. The same network is skipped only
    // while instance_ is still set; otherwise a new overlay is built for it.
    if (!network || (instance_ && presentedNetwork_ == network)) return;

    engine::GameObject* root = DummyAdController::CreateOverlayCanvas("[ADS SIMULATED CANVAS]");
    auto* overlay = root->AddComponent<SimulatedAdOverlay>();
    engine::Transform* parent = root->transform();
    overlay->banner_ = DummyAdController::CreatePanel(parent, "Simulated Banner", kBannerColour, {1080, 150}, false);
    DummyAdController::CreateText(overlay->banner_->transform(), "SIMULATED AD", 40, {0, 0})->color =
        engine::Color(0.2f, 0.2f, 0.2f, 1.0f);
    overlay->fullScreen_ = DummyAdController::CreatePanel(parent, "Simulated Full Screen", kFullScreenColour, {}, true);
    overlay->fullScreenLabel_ = DummyAdController::CreateText(overlay->fullScreen_->transform(), "", 70, {0, 300});
    DummyAdController::CreateButton(overlay->fullScreen_->transform(), "CLOSE", kCloseColour, {0, -100})
        ->onClick.AddListener([overlay] { overlay->Close(); });
    overlay->banner_->SetActive(false);
    overlay->fullScreen_->SetActive(false);
    engine::DontDestroyOnLoad(root);

    if (instance_) engine::Destroy(instance_->gameObject());
    instance_ = overlay;
    // Kept only to compare addresses in the test above; it is never dereferenced.
    presentedNetwork_ = network;
    engine::Ref<SimulatedAdOverlay> ref = overlay;
    network->SetPresenter({
        [ref](const engine::BannerView& view) {
            if (ref) ref->ShowBanner(view);
        },
        [ref](uint64_t id) {
            if (ref) ref->HideBanner(id);
        },
        [ref](engine::AdFormat format, const std::string&, std::function<void()> tapped) {
            if (ref) ref->ShowFullScreen(format, std::move(tapped));
        },
    });
}

void SimulatedAdOverlay::ShowBanner(const engine::BannerView& view) {
    auto* rect = banner_->GetComponent<engine::RectTransform>();
    const bool top = view.Position() == engine::AdPosition::Top || view.Position() == engine::AdPosition::TopLeft ||
                     view.Position() == engine::AdPosition::TopRight;
    // Anchor and pivot share the edge, so position zero puts the strip flush against it and
    // centred. Any position outside the three top ones uses the bottom.
    const float edge = top ? 1.0f : 0.0f;
    rect->SetAnchors({0.5f, edge}, {0.5f, edge});
    rect->SetPivot({0.5f, edge});
    const engine::AdSize size = view.Size();
    // A banner of 320 by 50 dp becomes 960 by 150 units; a width of 400 dp would be 1200 and is
    // cut to 1080. The height has no limit.
    rect->SetSizeDelta({std::min(1080.0f, size.width * kUnitsPerDp), size.height * kUnitsPerDp});
    rect->SetAnchoredPosition({0.0f, 0.0f});
    bannerId_ = view.Id();
    banner_->SetActive(true);
}

void SimulatedAdOverlay::HideBanner(uint64_t bannerId) {
    // A hide for a banner that has since been replaced carries an older id and must not hide the
    // current one.
    if (bannerId == bannerId_) banner_->SetActive(false);
}

void SimulatedAdOverlay::ShowFullScreen(engine::AdFormat format, std::function<void()> tapped) {
    fullScreenLabel_->text = format == engine::AdFormat::Rewarded ? "SIMULATED REWARDED AD" : "SIMULATED AD";
    *tapped_ = std::move(tapped);
    fullScreen_->SetActive(true);
}

void SimulatedAdOverlay::Close() {
    fullScreen_->SetActive(false);
    // Taken out and cleared before the call, because the callback may present another ad and store
    // its own; clearing afterwards would lose that one.
    std::function<void()> tapped = std::move(*tapped_);
    *tapped_ = nullptr;
    if (tapped) tapped();
}

}  // namespace Velmor::Quenderholt::Monetization
