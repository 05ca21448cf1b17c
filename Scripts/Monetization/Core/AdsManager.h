#pragma once
// The ads facade the screens call: one provider per ad role, chosen by the ad settings, and every
// interstitial and rewarded request run with the loading message, a time-out for the ad to appear, the
// minimum loading time and the no-internet notice. Each request's caller gets exactly one result.
#include <functional>
#include <memory>

#include "Monetization/Core/AdSettings.h"
#include "Monetization/Core/IAdProvider.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt::Monetization {

class AdsManager : public engine::Component {
public:
    static AdsManager* Instance() { return instance_.Get(); }

    bool ProvidersReady() const { return providersReady; }
    bool HasInterstitialLoaded() const;
    bool HasRewardedLoaded() const;
    // Sets the providers up when that was put off (ads on, `loadAdsOnStart` off).
    void InitializeProviders();

    void ShowBanner();
    void HideBanner();
    // true: the interstitial was shown and closed.
    void ShowInterstitial(AdResultCallback onClosed);
    // true: the reward was earned.
    void ShowRewarded(AdResultCallback onRewardResult);

    static std::unique_ptr<IAdProvider> CreateProvider(AdProvider provider);

    AdSettings* Settings() const { return settings; }
    void SetSettings(AdSettings* value) { settings = value; }
    IAdProvider* BannerProvider() const { return bannerProvider->get(); }
    IAdProvider* InterstitialProvider() const { return interstitialProvider->get(); }
    IAdProvider* RewardedProvider() const { return rewardedProvider->get(); }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

private:
    struct Request;
    using ShowOperation = std::function<void(AdResultCallback, AdOpenedCallback)>;

    void SetupAllProviders();
    // Answers false at once when ads are off or the role has no provider.
    void RequestIfAdsOn(IAdProvider* provider, ShowOperation show, AdResultCallback callback);
    void RequestAdWithTimeout(IAdProvider* provider, ShowOperation show, AdResultCallback callback);
    float RequestTimeout();
    void ShowLoadingMessage();
    void HandleAdResult(bool success, float requestStartTime, AdResultCallback callback, bool isDummyProvider);
    void FinishAdResult(bool success, bool isNetworkFailure, AdResultCallback callback);
    // Hides the overlay, unless the network monitor holds the game frozen behind its own message.
    static void HideOverlay();

    engine::Routine TimeoutWatchdog(float seconds, std::shared_ptr<Request> request);
    engine::Routine FinishAdResultAfterDelay(float delay, bool success, bool isNetworkFailure,
                                             AdResultCallback callback);
    // The no-internet notice closes on a tap or when a network is back, so it never locks the game.
    engine::Routine DismissNetworkNotice();

    AdSettings* settings = nullptr;
    engine::NonCopied<std::unique_ptr<IAdProvider>> bannerProvider;
    engine::NonCopied<std::unique_ptr<IAdProvider>> interstitialProvider;
    engine::NonCopied<std::unique_ptr<IAdProvider>> rewardedProvider;
    bool providersReady = false;
    bool timeoutWarned_ = false;
    engine::RoutineHandle noticeDismissal_{};

    static engine::Ref<AdsManager> instance_;
};

}  // namespace Velmor::Quenderholt::Monetization
