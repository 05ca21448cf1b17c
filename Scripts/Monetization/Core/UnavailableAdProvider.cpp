/*
 * Answers interstitial and rewarded requests with false at once, so callers are not left waiting
 * for a time-out.
 */
#include "Monetization/Core/UnavailableAdProvider.h"

#include "engine/core/Log.h"

namespace Velmor::Quenderholt::Monetization {

void UnavailableAdProvider::Initialize(AdSettings*, std::function<void()> onInitialized) {
    engine::Log::Warning("{}", missingSdkWarning_);
    // Reports completion although nothing was set up, as IAdProvider promises one call to
    // `onInitialized`.
    if (onInitialized) onInitialized();
}

void UnavailableAdProvider::ShowInterstitial(AdResultCallback onClosed, AdOpenedCallback) {
    if (onClosed) onClosed(false);
}

void UnavailableAdProvider::ShowRewarded(AdResultCallback onRewardResult, AdOpenedCallback) {
    if (onRewardResult) onRewardResult(false);
}

}  // namespace Velmor::Quenderholt::Monetization
