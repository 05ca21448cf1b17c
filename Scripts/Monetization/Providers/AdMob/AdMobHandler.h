#pragma once
// The AdMob provider on the mobile ads SDK layer: a banner of the configured size on the configured edge,
// one interstitial and one rewarded ad kept loaded, each shown on request and replaced after every show.
#include <memory>
#include <string>
#include <vector>

#include "Monetization/Core/AdSettings.h"
#include "Monetization/Core/IAdProvider.h"
#include "engine/platform/AdsSdk.h"

namespace Velmor::Quenderholt::Monetization {

class AdMobHandler final : public IAdProvider {
public:
    AdMobHandler();
    ~AdMobHandler() override;
    AdMobHandler(const AdMobHandler&) = delete;
    AdMobHandler& operator=(const AdMobHandler&) = delete;

    bool IsInitialized() const override { return isInitialized_; }
    bool HasInterstitialLoaded() const override;
    bool HasRewardedLoaded() const override;
    void Initialize(AdSettings* settings, std::function<void()> onInitialized) override;
    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened = nullptr) override;
    void ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened = nullptr) override;

    engine::AdSize ResolveBannerSize() const;
    engine::AdPosition ResolveBannerPosition() const;
    const engine::BannerView* Banner() const { return bannerView_.get(); }

private:
    struct ShowRecord;

    void LoadAndShowBanner();
    void LoadInterstitialAd();
    void LoadRewardedAd();
    // The record of a show that starts now; it owns the ad until the show ends.
    std::shared_ptr<ShowRecord> BeginShow(std::shared_ptr<engine::FullScreenAd> ad, AdResultCallback onResult,
                                          AdOpenedCallback onOpened, bool rewarded);
    // Subscribes the show's closed, failed and opened notifications; the first of closed and failed reports.
    void WatchShow(engine::FullScreenAd& ad, const std::shared_ptr<ShowRecord>& record, bool rewarded);
    void EndShow(ShowRecord& record, bool result, bool rewarded);

    const std::string& BannerUnitId() const;
    const std::string& InterstitialUnitId() const;
    const std::string& RewardedUnitId() const;
    bool OnIos() const;

    bool isInitialized_ = false;
    AdSettings* settings_ = nullptr;
    // Released once hidden: a destroyed banner is never touched again.
    std::unique_ptr<engine::BannerView> bannerView_;
    std::shared_ptr<engine::InterstitialAd> interstitialAd_;
    std::shared_ptr<engine::RewardedAd> rewardedAd_;
    // The shows on screen; each owns its ad until the show ends.
    std::vector<std::shared_ptr<ShowRecord>> showing_;
    // SDK callbacks may outlive the adapter; they check this first.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Velmor::Quenderholt::Monetization
