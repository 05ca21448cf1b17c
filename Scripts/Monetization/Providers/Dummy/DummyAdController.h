#pragma once
// The test provider's overlay: a banner and full-screen interstitial and rewarded panels, built in code
// above every other canvas, that report the button the player presses as the ad's result.
#include <string>

#include "Monetization/Core/IAdProvider.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Button;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace Velmor::Quenderholt::Monetization {

class AdSettings;

class DummyAdController : public engine::Component {
public:
    static constexpr int SortingOrder = 9999;
    // Real seconds after a full-screen panel opens during which its buttons take no press: the second tap of
    // a double tap on whatever opened the ad lands where a button now is, and would close the ad unseen.
    static constexpr float OpeningTapGuardSeconds = 0.4f;

    // Builds the overlay in the active scene, all panels hidden, and places the banner.
    static DummyAdController* CreateObject(AdSettings* settings);
    void Init(AdSettings* settings);

    void ShowBanner();
    void HideBanner();
    // A show replaces an unanswered earlier one, which is answered false: every caller gets one result.
    void ShowInterstitial(AdResultCallback callback);
    void ShowRewardedVideo(AdResultCallback callback);

    engine::GameObject* BannerObject() const { return bannerObject.Get(); }
    engine::GameObject* InterstitialObject() const { return interstitialObject.Get(); }
    engine::GameObject* RewardedVideoObject() const { return rewardedVideoObject.Get(); }

    void Fields(engine::FieldVisitor& v) override;

    // The overlay's builders, shared with the simulated network's placeholders.
    static engine::GameObject* CreateOverlayCanvas(const std::string& name);
    static engine::GameObject* CreatePanel(engine::Transform* parent, const std::string& name,
                                           const engine::Color& colour, const engine::Vector2& size,
                                           bool fillScreen);
    static engine::Text* CreateText(engine::Transform* parent, const std::string& content, float fontSize,
                                    const engine::Vector2& position);
    static engine::Button* CreateButton(engine::Transform* parent, const std::string& text,
                                        const engine::Color& colour, const engine::Vector2& position);

private:
    void CloseInterstitialButton();
    void GetRewardButton();
    void CloseRewardedVideoButton();
    void ReplaceCallback(AdResultCallback callback);
    // Shows a full-screen panel and starts its opening guard.
    void OpenFullScreen(engine::GameObject* panel);
    bool IsInOpeningGuard() const;
    // Hides the panel and answers the pending caller, if any.
    void Finish(engine::GameObject* panel, bool result);

    engine::Ref<engine::GameObject> bannerObject;
    engine::Ref<engine::GameObject> interstitialObject;
    engine::Ref<engine::GameObject> rewardedVideoObject;
    engine::NonCopied<AdResultCallback> currentCallback;
    engine::Ref<engine::RectTransform> bannerRectTransform;
    float fullScreenOpenedAt = -1.0e9f;
};

}  // namespace Velmor::Quenderholt::Monetization
