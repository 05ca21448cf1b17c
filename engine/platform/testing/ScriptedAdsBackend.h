#pragma once
// A test double for MobileAds: records every request and answers only when the test says so.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AdsSdk.h"

namespace engine {

class ScriptedAdsBackend final : public AdsSdkBackend {
public:
    struct PendingLoad {
        AdFormat format;
        std::string adUnitId;
        LoadDone done;
    };
    struct BannerRecord {
        uint64_t id;
        std::string adUnitId;
        AdSize size;
        AdPosition position;
        int loads = 0;
        bool visible = true;
        bool destroyed = false;
    };

    // Counters and records, read by tests.
    int initializeCalls = 0;
    std::vector<BannerRecord> banners;
    std::vector<PendingLoad> pendingLoads;
    std::vector<std::shared_ptr<FullScreenAd>> shown;
    int destroyedFullScreen = 0;

    // Answers.
    void CompleteInitialize();
    // Answers the oldest pending load of the format with an ad (true) or an error (false). False when none.
    bool CompleteLoad(AdFormat format, bool filled, AdError error = {3, "No fill"});
    // The ad last shown: close it (paying the reward first when `rewardFirst`), reward it, or fail it.
    void CloseShown(bool rewardFirst = false);
    void RewardShown();
    void FailShown(AdError error = {1, "Failed to show"});
    void CompleteBannerLoad(bool filled = true);
    int PendingCount(AdFormat format) const;

    void Initialize(std::function<void(const AdsInitializationStatus&)> done) override;
    void LoadBanner(BannerView& banner, const AdRequest& request) override;
    void SetBannerVisible(BannerView& banner, bool visible) override;
    void DestroyBanner(BannerView& banner) override;
    void LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                        LoadDone done) override;
    void ShowFullScreen(std::shared_ptr<FullScreenAd> ad) override;
    void DestroyFullScreen(FullScreenAd& ad) override;

private:
    std::function<void(const AdsInitializationStatus&)> initDone_;
    BannerRecord* Record(uint64_t id);
};

}  // namespace engine
