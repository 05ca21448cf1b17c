#pragma once
// A provider for an ad network whose SDK this build does not carry: it warns once at initialisation, never
// shows an ad and answers every show request with false at once.
#include <string>

#include "Monetization/Core/IAdProvider.h"

namespace Velmor::Quenderholt::Monetization {

class UnavailableAdProvider : public IAdProvider {
public:
    bool IsInitialized() const override { return isInitialized_; }
    bool HasInterstitialLoaded() const override { return false; }
    bool HasRewardedLoaded() const override { return false; }
    void Initialize(AdSettings* settings, std::function<void()> onInitialized) override;
    void ShowBanner() override {}
    void HideBanner() override {}
    void ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened = nullptr) override;
    void ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened = nullptr) override;

protected:
    explicit UnavailableAdProvider(std::string missingSdkWarning) : missingSdkWarning_(std::move(missingSdkWarning)) {}

private:
    std::string missingSdkWarning_;
    bool isInitialized_ = false;  // never set: there is no SDK to initialise
};

}  // namespace Velmor::Quenderholt::Monetization
