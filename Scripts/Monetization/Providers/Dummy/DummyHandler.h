#pragma once
// The on-screen test provider: stands in for an ad network with plain panels that report the button pressed.
#include "Monetization/Core/IAdProvider.h"
#include "Monetization/Providers/Dummy/DummyAdController.h"

namespace Velmor::Quenderholt::Monetization {

class DummyHandler final : public IAdProvider {
public:
    bool IsInitialized() const override { return isInitialized_; }
    bool HasInterstitialLoaded() const override { return isInitialized_; }
    bool HasRewardedLoaded() const override { return isInitialized_; }
    void Initialize(AdSettings* settings, std::function<void()> onInitialized) override;
    void ShowBanner() override;
    void HideBanner() override;
    // The panel is on screen as soon as it is shown: `onOpened` comes at once.
    void ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened = nullptr) override;
    void ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened = nullptr) override;

    DummyAdController* Controller() const { return dummyController_.Get(); }

private:
    // False (after the error line) when there is no overlay to show on.
    bool HasController() const;
    void ShowFullScreen(void (DummyAdController::*show)(AdResultCallback), AdResultCallback onResult,
                        AdOpenedCallback onOpened);

    engine::Ref<DummyAdController> dummyController_;
    bool isInitialized_ = false;
};

}  // namespace Velmor::Quenderholt::Monetization
