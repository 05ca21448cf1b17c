/*
 * Decides whether an interstitial may be requested now and passes accepted calls on to AdsManager,
 * which it looks up on each call. Pacing rests on two real-time stamps, one taken in Awake and one
 * at each accepted interstitial request. Interstitial and rewarded calls that are held back still
 * answer their callback with false.
 */
#include "Monetization/Core/MonetizationManager.h"

#include "Monetization/Core/AdsManager.h"
#include "PersistentSingleton.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt::Monetization {

ENGINE_REGISTER_COMPONENT(MonetizationManager);

engine::Ref<MonetizationManager> MonetizationManager::instance_;

void MonetizationManager::Fields(engine::FieldVisitor& v) { v("settings", settings); }

void MonetizationManager::Awake() {
    if (!ClaimPersistentInstance(instance_, this)) return;
    appStartTime = engine::Time::realtimeSinceStartup();
    if (!settings) {
        engine::Log::Error(
            "[MonetizationManager] The AdSettings reference is missing! Assign the AdsSettings asset to the "
            "MonetizationManager in the editor.");
    }
}

void MonetizationManager::ShowBanner() {
    if (AreAdsEnabled() && AdsManager::Instance()) AdsManager::Instance()->ShowBanner();
}

void MonetizationManager::HideBanner() {
    if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
}

bool MonetizationManager::CanShowInterstitial() const {
    // Also false without settings, which makes the reads below valid.
    if (!AreAdsEnabled()) return false;
    const float now = engine::Time::realtimeSinceStartup();
    if (now - appStartTime < static_cast<float>(settings->interstitialFirstStartDelay)) return false;
    // The last time starts at minus infinity, so only the first-start delay holds back the first
    // interstitial. With both delays at 40 s, a request 30 s after the start is refused; one
    // accepted at 45 s blocks others until 85 s.
    return now - lastInterstitialShowTime >= static_cast<float>(settings->interstitialStartDelay);
}

bool MonetizationManager::TryShowInterstitial(AdResultCallback onClosed) {
    AdsManager* ads = AdsManager::Instance();
    if (!CanShowInterstitial() || !ads) {
        if (onClosed) onClosed(false);
        return false;
    }
    // The pacing clock starts at the request, whatever the ad's result.
    lastInterstitialShowTime = engine::Time::realtimeSinceStartup();
    ads->ShowInterstitial(std::move(onClosed));
    // Means the request was passed on, not that an ad appeared; `onClosed` carries that result.
    return true;
}

// Leaves the pacing clock alone, so a rewarded ad does not postpone the next interstitial.
void MonetizationManager::ShowRewarded(AdResultCallback onRewardResult) {
    AdsManager* ads = AdsManager::Instance();
    if (AreAdsEnabled() && ads) {
        ads->ShowRewarded(std::move(onRewardResult));
    } else if (onRewardResult) {
        onRewardResult(false);
    }
}

void MonetizationManager::OpenSupport() {
    if (settings) settings->OpenSupportUrl();
}
void MonetizationManager::OpenPrivacyPolicy() {
    if (settings) settings->OpenPrivacyPolicy();
}
void MonetizationManager::OpenTermsOfUse() {
    if (settings) settings->OpenTermsOfUse();
}

}  // namespace Velmor::Quenderholt::Monetization
