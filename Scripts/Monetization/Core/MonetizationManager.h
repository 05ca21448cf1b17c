#pragma once
// An optional facade over the ads manager that paces interstitials by the ad settings' two delays and
// forwards banners, rewarded ads and the three links. Its operations are meant for controls in a scene.
#include <limits>

#include "Monetization/Core/AdSettings.h"
#include "Monetization/Core/IAdProvider.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt::Monetization {

class MonetizationManager : public engine::Component {
public:
    static MonetizationManager* Instance() { return instance_.Get(); }

    bool AreAdsEnabled() const { return settings && settings->adsEnabled; }
    void ShowBanner();
    void HideBanner();
    bool CanShowInterstitial() const;
    // False (and `onClosed` with false) when pacing or a missing ads manager holds the interstitial back.
    bool TryShowInterstitial(AdResultCallback onClosed);
    void ShowRewarded(AdResultCallback onRewardResult);
    void OpenSupport();
    void OpenPrivacyPolicy();
    void OpenTermsOfUse();

    void SetSettings(AdSettings* value) { settings = value; }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

private:
    AdSettings* settings = nullptr;
    float appStartTime = 0.0f;
    float lastInterstitialShowTime = -std::numeric_limits<float>::infinity();

    static engine::Ref<MonetizationManager> instance_;
};

}  // namespace Velmor::Quenderholt::Monetization
