#pragma once
// The desktop ad network behind MobileAds, with the hook through which its placeholders are shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/AdsSdk.h"

namespace engine {

// The hook through which the desktop network shows its placeholders; whoever owns the UI draws them.
// A full-screen placeholder closes when the presenter calls `tapped` (the player tapped it).
struct AdPlaceholderPresenter {
    std::function<void(const BannerView& banner)> showBanner;
    std::function<void(uint64_t bannerId)> hideBanner;
    std::function<void(AdFormat format, const std::string& adUnitId, std::function<void()> tapped)> showFullScreen;
};

// The desktop ad network: fills a configurable share of requests after a delay, can be told to fail.
class SimulatedAdNetwork final : public AdsSdkBackend {
public:
    struct Options {
        double fillRate = 1.0;            // share of loads that get an ad (0..1)
        double loadDelaySeconds = 0.5;    // real seconds before a load answers
        double initDelaySeconds = 0.1;
        bool failToShow = false;          // every show reports failed-to-show
        bool rewardOnClose = true;        // a rewarded ad closed by a tap pays its reward first
        uint32_t seed = 1;
        // Without a presenter a full-screen ad closes on its own after this many real seconds.
        double autoCloseSeconds = 1.0;
    };

    SimulatedAdNetwork() : SimulatedAdNetwork(Options{}) {}
    explicit SimulatedAdNetwork(Options options);
    ~SimulatedAdNetwork() override;
    Options& Settings() { return options_; }
    void SetPresenter(AdPlaceholderPresenter presenter);
    // Taps the full-screen placeholder now showing, if any (tests and the UI).
    bool TapPlaceholder();

    void Initialize(std::function<void(const AdsInitializationStatus&)> done) override;
    void LoadBanner(BannerView& banner, const AdRequest& request) override;
    void SetBannerVisible(BannerView& banner, bool visible) override;
    void DestroyBanner(BannerView& banner) override;
    void LoadFullScreen(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                        LoadDone done) override;
    void ShowFullScreen(std::shared_ptr<FullScreenAd> ad) override;
    void Poll() override;

private:
    struct Impl;
    Options options_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
