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

private:
    void CloseInterstitialButton();
    void GetRewardButton();
    void CloseRewardedVideoButton();
    void ReplaceCallback(AdResultCallback callback);
    // Hides the panel and answers the pending caller, if any.
    void Finish(engine::GameObject* panel, bool result);

    static engine::GameObject* CreatePanel(engine::Transform* parent, const std::string& name,
                                           const engine::Color& colour, const engine::Vector2& size,
                                           bool fillScreen);
    static engine::Text* CreateText(engine::Transform* parent, const std::string& content, float fontSize,
                                    const engine::Vector2& position);
    static engine::Button* CreateButton(engine::Transform* parent, const std::string& text,
                                        const engine::Color& colour, const engine::Vector2& position);

    engine::Ref<engine::GameObject> bannerObject;
    engine::Ref<engine::GameObject> interstitialObject;
    engine::Ref<engine::GameObject> rewardedVideoObject;
    engine::NonCopied<AdResultCallback> currentCallback;
    engine::Ref<engine::RectTransform> bannerRectTransform;
};

}  // namespace Velmor::Quenderholt::Monetization
