/*
 * Builds the test ad overlay and turns its button presses into ad results. CreateObject makes the
 * canvas, the panels and their buttons, then Init places the banner. A full-screen show stores its
 * callback, notes the opening time and activates its panel; a button press ends in Finish, which
 * hides the panel and answers that callback. Interstitial and rewarded shows share one callback
 * slot and one opening time, so at most one request is pending.
 */
#include "Monetization/Providers/Dummy/DummyAdController.h"

#include "Monetization/Core/AdSettings.h"
#include "ProjectSetting.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt::Monetization {

ENGINE_REGISTER_COMPONENT(DummyAdController);

namespace {
const engine::Color kBuiltInBackgroundColour{0.211f, 0.211f, 0.321f, 1.0f};
const engine::Color kBuiltInMainColour{0.207f, 0.305f, 0.717f, 1.0f};
const engine::Color kCloseRewardedColour{0.8f, 0.2f, 0.2f, 1.0f};
const engine::Color kLabelColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBannerHeight = 100.0f;
}  // namespace

// Lists just the object references; the pending callback and the opening time are runtime state
// and stay out.
void DummyAdController::Fields(engine::FieldVisitor& v) {
    v("bannerObject", bannerObject);
    v("interstitialObject", interstitialObject);
    v("rewardedVideoObject", rewardedVideoObject);
    v("bannerRectTransform", bannerRectTransform);
}

DummyAdController* DummyAdController::CreateObject(AdSettings* settings) {
    // The built-in colours hold unless a project setting instance exists, which then replaces
    // both.
    engine::Color background = kBuiltInBackgroundColour;
    engine::Color main = kBuiltInMainColour;
    if (ProjectSetting* project = ProjectSetting::Instance()) {
        background = project->adDummyBackgroundColor;
        main = project->adDummyMainColor;
    }

    engine::GameObject* root = CreateOverlayCanvas("[ADS DUMMY CANVAS]");
    auto* controller = root->AddComponent<DummyAdController>();
    engine::Transform* parent = root->transform();

    // Created in this order so that a full-screen panel draws over the banner.
    engine::GameObject* banner = CreatePanel(parent, "Banner", main, {1080.0f, kBannerHeight}, false);
    CreateText(banner->transform(), "TEST BANNER", 50, {0.0f, 0.0f});

    engine::GameObject* interstitial = CreatePanel(parent, "Interstitial", background, {}, true);
    CreateText(interstitial->transform(), "TEST INTERSTITIAL", 70, {0.0f, 300.0f});
    // The listener keeps a bare controller pointer. The button sits below the controller's own
    // object, so the two belong to one hierarchy.
    CreateButton(interstitial->transform(), "CLOSE", main, {0.0f, -100.0f})
        ->onClick.AddListener([controller] { controller->CloseInterstitialButton(); });

    engine::GameObject* rewarded = CreatePanel(parent, "Rewarded Video", background, {}, true);
    CreateText(rewarded->transform(), "TEST REWARDED VIDEO", 70, {0.0f, 300.0f});
    CreateButton(rewarded->transform(), "GET REWARD", main, {0.0f, 0.0f})
        ->onClick.AddListener([controller] { controller->GetRewardButton(); });
    // Sits 250 units below the reward button; with both 150 high, a gap of 100 remains between
    // them.
    CreateButton(rewarded->transform(), "CLOSE", kCloseRewardedColour, {0.0f, -250.0f})
        ->onClick.AddListener([controller] { controller->CloseRewardedVideoButton(); });

    controller->bannerObject = banner;
    controller->interstitialObject = interstitial;
    controller->rewardedVideoObject = rewarded;
    for (engine::GameObject* panel : {banner, interstitial, rewarded}) panel->SetActive(false);
    // Has to follow the assignments above: Init finds the banner's rectangle through bannerObject
    // and skips the placement when that is empty.
    controller->Init(settings);
    return controller;
}

void DummyAdController::Init(AdSettings* settings) {
    bannerRectTransform = bannerObject ? bannerObject->GetComponent<engine::RectTransform>() : nullptr;
    // Done before the early return, so the overlay survives scene changes even when it has no
    // banner to place.
    engine::DontDestroyOnLoad(gameObject());
    if (!bannerRectTransform) return;
    engine::RectTransform& rect = *bannerRectTransform;
    // Without settings the banner goes to the bottom. The centred variants share the plain ones'
    // cases, because the banner spans the full width either way.
    switch (settings ? settings->dummyBannerPosition : BannerPosition::Bottom) {
        case BannerPosition::Top:
        case BannerPosition::TopCenter:
            rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
            rect.SetPivot({0.5f, 1.0f});
            break;
        case BannerPosition::Bottom:
        case BannerPosition::BottomCenter:
            rect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
            rect.SetPivot({0.5f, 0.0f});
            break;
    }
    // The anchors already stretch across the parent, so a width delta of 0 means exactly the
    // parent's width. This overrides the 1080 given at creation and keeps the height of 100. With
    // the pivot on the same edge as the anchors, position 0 puts the banner flush against that
    // edge.
    rect.SetSizeDelta({0.0f, kBannerHeight});
    rect.SetAnchoredPosition({0.0f, 0.0f});
}

void DummyAdController::ShowBanner() {
    if (bannerObject) bannerObject->SetActive(true);
}

void DummyAdController::HideBanner() {
    if (bannerObject) bannerObject->SetActive(false);
}

// The new callback is installed before the old one is answered. If that answer starts another
// show, the nested call finds the new callback in the slot and answers it false in turn, so none
// is lost.
void DummyAdController::ReplaceCallback(AdResultCallback callback) {
    AdResultCallback unanswered = std::move(*currentCallback);
    *currentCallback = std::move(callback);
    if (unanswered) unanswered(false);
}

void DummyAdController::OpenFullScreen(engine::GameObject* panel) {
    // Each opening restarts the guard, whichever of the two panels it shows.
    fullScreenOpenedAt = engine::Time::realtimeSinceStartup();
    if (panel) panel->SetActive(true);
}

bool DummyAdController::IsInOpeningGuard() const {
    // For a panel opened at 12.0 s, a press at 12.3 s is ignored (0.3 < 0.4) and one at 12.5 s
    // counts. The initial opening time lies so far in the past that the guard is off until a panel
    // first opens.
    return engine::Time::realtimeSinceStartup() - fullScreenOpenedAt < OpeningTapGuardSeconds;
}

void DummyAdController::ShowInterstitial(AdResultCallback callback) {
    ReplaceCallback(std::move(callback));
    OpenFullScreen(interstitialObject.Get());
}

void DummyAdController::ShowRewardedVideo(AdResultCallback callback) {
    ReplaceCallback(std::move(callback));
    OpenFullScreen(rewardedVideoObject.Get());
}

void DummyAdController::Finish(engine::GameObject* panel, bool result) {
    // A press during the guard changes nothing: the panel stays up and the callback stays pending,
    // so a later press can still answer it.
    if (IsInOpeningGuard()) return;
    if (panel) panel->SetActive(false);
    // Taken before the call: a callback that shows the next ad installs its own.
    AdResultCallback callback = std::move(*currentCallback);
    *currentCallback = nullptr;
    // Runs last, with the panel hidden and the slot empty, so a show started from here keeps its
    // own panel and callback.
    if (callback) callback(result);
}

// Closing an interstitial is its successful end, hence true. On the rewarded panel the two buttons
// differ only in the result: GET REWARD answers true, CLOSE answers false.
void DummyAdController::CloseInterstitialButton() { Finish(interstitialObject.Get(), true); }
void DummyAdController::GetRewardButton() { Finish(rewardedVideoObject.Get(), true); }
void DummyAdController::CloseRewardedVideoButton() { Finish(rewardedVideoObject.Get(), false); }

engine::GameObject* DummyAdController::CreateOverlayCanvas(const std::string& name) {
    engine::GameObject* root = engine::CreateUIObject(name);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = SortingOrder;
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    // Sizes and positions in this overlay are in units of a 1080 by 1920 portrait screen; the
    // match of 0.5 weighs width and height equally when scaling.
    scaler->referenceResolution = {1080.0f, 1920.0f};
    scaler->matchWidthOrHeight = 0.5f;
    // Lets the canvas receive touches, which the buttons depend on.
    root->AddComponent<engine::GraphicRaycaster>();
    return root;
}

// `size` counts only when `fillScreen` is false. A filling panel is anchored to all four corners
// of its parent with no size delta, so callers pass an empty size for it.
engine::GameObject* DummyAdController::CreatePanel(engine::Transform* parent, const std::string& name,
                                                   const engine::Color& colour, const engine::Vector2& size,
                                                   bool fillScreen) {
    engine::GameObject* panel = engine::CreateUIObject(name, parent);
    auto* rect = panel->GetComponent<engine::RectTransform>();
    if (fillScreen) {
        rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rect->SetSizeDelta({0.0f, 0.0f});
    } else {
        rect->SetSizeDelta(size);
    }
    panel->AddComponent<engine::Image>()->color = colour;
    return panel;
}

engine::Text* DummyAdController::CreateText(engine::Transform* parent, const std::string& content, float fontSize,
                                            const engine::Vector2& position) {
    engine::GameObject* label = engine::CreateUIObject("Text", parent);
    auto* rect = label->GetComponent<engine::RectTransform>();
    rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetOffsetMax({0.0f, 0.0f});
    // Comes after the offsets, because setting those to zero on a stretched rectangle also resets
    // its position. The label keeps its parent's size and is shifted as a whole: {0, 300} puts the
    // centred text 300 units above the middle.
    rect->SetAnchoredPosition(position);
    auto* text = label->AddComponent<engine::Text>();
    text->text = content;
    text->fontSize = fontSize;
    text->color = kLabelColour;
    text->alignment = engine::TextAnchor::MiddleCenter;
    // The label is decoration: touches go to the panel or button beneath it.
    text->raycastTarget = false;
    return text;
}

// A button is a fixed-size panel with a centred label. The Button component is returned so that
// the caller can attach its listener; nothing happens on a press until then.
engine::Button* DummyAdController::CreateButton(engine::Transform* parent, const std::string& text,
                                                const engine::Color& colour, const engine::Vector2& position) {
    engine::GameObject* object = CreatePanel(parent, text + " Button", colour, {500.0f, 150.0f}, false);
    object->GetComponent<engine::RectTransform>()->SetAnchoredPosition(position);
    CreateText(object->transform(), text, 50, {0.0f, 0.0f});
    return object->AddComponent<engine::Button>();
}

}  // namespace Velmor::Quenderholt::Monetization
