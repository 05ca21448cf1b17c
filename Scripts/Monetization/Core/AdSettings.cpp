/*
 * Holds the logic behind the ad settings asset: exposing its values to a field visitor, repairing
 * bad ones after loading and opening its links. OnLoaded runs the checks, which report through
 * Warn and write a fallback into the field itself, so later readers such as AdsManager meet the
 * repaired value. A missing AdMob unit id is the exception: it is reported but has no fallback. A
 * rejected link is cleared, and the open methods treat an empty link as switched off.
 */
#include "Monetization/Core/AdSettings.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"

namespace Velmor::Quenderholt::Monetization {

ENGINE_REGISTER_ASSET(AdSettings);

std::string ToString(AdProvider provider) {
    switch (provider) {
        case AdProvider::Dummy: return "Dummy";
        case AdProvider::AdMob: return "AdMob";
        case AdProvider::LevelPlay: return "LevelPlay";
        case AdProvider::AppLovin: return "AppLovin";
    }
    // Placed after the switch instead of in a default label, so a compiler that checks switches
    // can point out an enumerator added without a name.
    return std::to_string(static_cast<int>(provider));
}

// An enum field can carry a number that has no enumerator, so the range is tested on the integer.
// This relies on the values running without gaps from Dummy (0) to AppLovin (3): -1 and 4 are
// rejected. A provider added after AppLovin must become the new upper bound here.
bool IsKnownProvider(AdProvider provider) {
    int value = static_cast<int>(provider);
    return value >= static_cast<int>(AdProvider::Dummy) && value <= static_cast<int>(AdProvider::AppLovin);
}

// Warn prints this name when the asset has no source path.
AdSettings::AdSettings() { SetName("AdsSettings"); }

// Each setting is passed by reference under a fixed name, so the visitor can read or write it. A
// setting added to the class needs a line here too, or the visitor does not see it.
void AdSettings::Fields(engine::FieldVisitor& v) {
    v("adsEnabled", adsEnabled);
    v("bannerType", bannerType);
    v("interstitialType", interstitialType);
    v("rewardedVideoType", rewardedVideoType);
    v("loadAdsOnStart", loadAdsOnStart);
    v("interstitialFirstStartDelay", interstitialFirstStartDelay);
    v("interstitialStartDelay", interstitialStartDelay);
    v("interstitialShowingDelay", interstitialShowingDelay);
    v("loadingAdDuration", loadingAdDuration);
    v("loadingMessage", loadingMessage);
    v("adRequestTimeoutSeconds", adRequestTimeoutSeconds);
    v("supportUrl", supportUrl);
    v("privacyPolicyUrl", privacyPolicyUrl);
    v("termsOfUseUrl", termsOfUseUrl);
    v("dummyBannerPosition", dummyBannerPosition);
    v("admobAndroidAppId", admobAndroidAppId);
    v("admobIosAppId", admobIosAppId);
    v("admobAndroidBannerId", admobAndroidBannerId);
    v("admobIosBannerId", admobIosBannerId);
    v("admobBannerType", admobBannerType);
    v("admobBannerPosition", admobBannerPosition);
    v("admobAndroidInterstitialId", admobAndroidInterstitialId);
    v("admobIosInterstitialId", admobIosInterstitialId);
    v("admobAndroidRewardedId", admobAndroidRewardedId);
    v("admobIosRewardedId", admobIosRewardedId);
    v("admobUseAppOpenAd", admobUseAppOpenAd);
    v("admobAndroidAppOpenId", admobAndroidAppOpenId);
    v("admobIosAppOpenId", admobIosAppOpenId);
    v("levelPlayAndroidAppKey", levelPlayAndroidAppKey);
    v("levelPlayAndroidBannerId", levelPlayAndroidBannerId);
    v("levelPlayAndroidInterstitialId", levelPlayAndroidInterstitialId);
    v("levelPlayAndroidRewardedId", levelPlayAndroidRewardedId);
    v("levelPlayIosAppKey", levelPlayIosAppKey);
    v("levelPlayIosBannerId", levelPlayIosBannerId);
    v("levelPlayIosInterstitialId", levelPlayIosInterstitialId);
    v("levelPlayIosRewardedId", levelPlayIosRewardedId);
    v("levelPlayBannerPosition", levelPlayBannerPosition);
    v("levelPlayBannerType", levelPlayBannerType);
    v("applovinSdkKey", applovinSdkKey);
    v("applovinAndroidBannerId", applovinAndroidBannerId);
    v("applovinIosBannerId", applovinIosBannerId);
    v("applovinAndroidInterstitialId", applovinAndroidInterstitialId);
    v("applovinIosInterstitialId", applovinIosInterstitialId);
    v("applovinAndroidRewardedId", applovinAndroidRewardedId);
    v("applovinIosRewardedId", applovinIosRewardedId);
    v("applovinBannerPosition", applovinBannerPosition);
    v("applovinUseAdaptiveBanner", applovinUseAdaptiveBanner);
    v("applovinBannerBgColor", applovinBannerBgColor);
    v("showDummy", showDummy);
    v("showAdMob", showAdMob);
    v("showLevelPlay", showLevelPlay);
    v("showAppLovin", showAppLovin);
}

// The asset is identified by its source path, or by its name when the path is empty, so a warning
// can be traced to one asset.
void AdSettings::Warn(std::string_view field, std::string_view problem) const {
    const std::string& where = SourcePath().empty() ? Name() : SourcePath();
    engine::Log::Warning("[AdSettings] {}: {} {}", engine::SafeForLog(where), field, problem);
}

// The method is const, yet the repair reaches the asset: OnLoaded passes its own member as the
// reference. The warning comes before the assignment because it prints the bad number, so a stored
// 7 is reported as 7 and then becomes Dummy.
void AdSettings::CheckProvider(std::string_view field, AdProvider& provider) const {
    if (IsKnownProvider(provider)) return;
    Warn(field, fmt::format("is {}, which names no ad provider: the test provider (Dummy) serves instead",
                            static_cast<int>(provider)));
    provider = AdProvider::Dummy;
}

// Zero is valid and means no delay; -5 is reported and becomes 0.
void AdSettings::CheckNotNegative(std::string_view field, int& seconds) const {
    if (seconds >= 0) return;
    Warn(field, fmt::format("is {} s: a delay cannot be negative, 0 is used", seconds));
    seconds = 0;
}

// Ids are configuration: the warning names the field, never its value.
void AdSettings::CheckAdMobUnitIds() const {
    // Only the running platform's ids are checked. Any platform other than the iPhone player is
    // checked against the Android ids.
    const bool ios = engine::Device::Platform() == engine::RuntimePlatform::IPhonePlayer;
    struct Role {
        AdProvider provider;
        const char* field;
        const std::string& id;
        const char* kind;
    };
    // Each row pairs a role's provider with the id it would use and that id's field name, so the
    // warning points at the exact field to fill in. The ids are held by reference, which is fine
    // as the table does not outlive this call.
    const Role roles[] = {
        {bannerType, ios ? "admobIosBannerId" : "admobAndroidBannerId", ios ? admobIosBannerId : admobAndroidBannerId,
         "banners"},
        {interstitialType, ios ? "admobIosInterstitialId" : "admobAndroidInterstitialId",
         ios ? admobIosInterstitialId : admobAndroidInterstitialId, "interstitials"},
        {rewardedVideoType, ios ? "admobIosRewardedId" : "admobAndroidRewardedId",
         ios ? admobIosRewardedId : admobAndroidRewardedId, "rewarded ads"},
    };
    for (const Role& role : roles) {
        // A role served by another provider needs no AdMob id and stays quiet. The role keeps
        // AdMob even when the id is empty.
        if (role.provider == AdProvider::AdMob && role.id.empty())
            Warn(role.field, fmt::format("is empty: AdMob has no ad unit for {}, so none will show", role.kind));
    }
}

// An empty link is a valid setting and passes without a warning. A link that fails the check is
// cleared after it has been logged, which makes the matching open method do nothing.
void AdSettings::CheckLink(std::string_view field, std::string& url) const {
    if (url.empty() || engine::Http::IsAllowedUrl(url)) return;
    Warn(field, fmt::format("'{}' is not an http or https link: the link is switched off", engine::Http::ForLog(url)));
    url.clear();
}

// Runs on the loaded values, so a value assigned from code afterwards does not pass through these
// checks. AdsManager::RequestTimeout tests the time-out again for that reason.
void AdSettings::OnLoaded() {
    CheckProvider("bannerType", bannerType);
    CheckProvider("interstitialType", interstitialType);
    CheckProvider("rewardedVideoType", rewardedVideoType);
    CheckNotNegative("interstitialFirstStartDelay", interstitialFirstStartDelay);
    CheckNotNegative("interstitialStartDelay", interstitialStartDelay);
    if (loadingAdDuration < 0.0f) {
        Warn("loadingAdDuration", fmt::format("is {} s: a duration cannot be negative, 0 is used", loadingAdDuration));
        loadingAdDuration = 0.0f;
    }
    // The negated comparison also catches NaN, which a test for `<= 0` would let through. A stored
    // 0 or -1 becomes 4 s, since a request without a limit could wait for ever.
    if (!(adRequestTimeoutSeconds > 0.0f)) {
        Warn("adRequestTimeoutSeconds",
             fmt::format("is {} s: an ad request must end, the default of {} s is used", adRequestTimeoutSeconds,
                         DefaultRequestTimeoutSeconds));
        adRequestTimeoutSeconds = DefaultRequestTimeoutSeconds;
    }
    CheckAdMobUnitIds();
    CheckLink("supportUrl", supportUrl);
    CheckLink("privacyPolicyUrl", privacyPolicyUrl);
    CheckLink("termsOfUseUrl", termsOfUseUrl);
}

namespace {
// The one gate for the three links: an empty string, whether never filled in or cleared by
// CheckLink, does not reach the device call.
void OpenLink(const std::string& url) {
    if (!url.empty()) engine::Device::OpenURL(url);
}
}  // namespace

void AdSettings::OpenSupportUrl() const { OpenLink(supportUrl); }
void AdSettings::OpenPrivacyPolicy() const { OpenLink(privacyPolicyUrl); }
void AdSettings::OpenTermsOfUse() const { OpenLink(termsOfUseUrl); }

}  // namespace Velmor::Quenderholt::Monetization
