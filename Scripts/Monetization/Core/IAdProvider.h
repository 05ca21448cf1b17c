#pragma once
// One ad provider behind the ads manager. Results come through callbacks, possibly before the show call
// returns. A show may also report that its ad is now on screen: from then on the ads manager waits for the
// player to close it instead of timing the request out.
#include <functional>

namespace Velmor::Quenderholt::Monetization {

class AdSettings;

using AdResultCallback = std::function<void(bool)>;
using AdOpenedCallback = std::function<void()>;

class IAdProvider {
public:
    virtual ~IAdProvider() = default;

    virtual bool IsInitialized() const = 0;
    virtual bool HasInterstitialLoaded() const = 0;
    virtual bool HasRewardedLoaded() const = 0;
    // Calls `onInitialized` once, at once or later.
    virtual void Initialize(AdSettings* settings, std::function<void()> onInitialized) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // `onClosed` gets true after the ad was shown and closed, false when it could not be shown.
    virtual void ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback onOpened = nullptr) = 0;
    // `onRewardResult` gets true only when the ad closed after the reward was earned.
    virtual void ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback onOpened = nullptr) = 0;
};

}  // namespace Velmor::Quenderholt::Monetization
