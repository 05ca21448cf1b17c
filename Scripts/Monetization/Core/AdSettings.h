#pragma once
// The ad settings asset: which provider serves each ad role, the timing of ad requests, the loading text,
// the legal and support links, and the ids and banner options of each ad network.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt::Monetization {

enum class AdProvider { Dummy = 0, AdMob = 1, LevelPlay = 2, AppLovin = 3 };
enum class BannerPosition { Top = 0, Bottom = 1, TopCenter = 2, BottomCenter = 3 };
enum class BannerType { Banner = 0, MediumRectangle = 1, SmartBanner = 2 };

// "Dummy", "AdMob", ...; a value outside the enumeration prints as its number.
std::string ToString(AdProvider provider);
bool IsKnownProvider(AdProvider provider);

class AdSettings : public engine::Asset {
public:
    AdSettings();

    // Master Toggles
    bool adsEnabled = true;
    // Advertisement
    AdProvider bannerType = AdProvider::Dummy;
    AdProvider interstitialType = AdProvider::Dummy;
    AdProvider rewardedVideoType = AdProvider::Dummy;
    // Settings
    bool loadAdsOnStart = true;
    int interstitialFirstStartDelay = 40;  // seconds
    int interstitialStartDelay = 40;       // seconds
    int interstitialShowingDelay = 30;     // seconds; enforced by the network's dashboard, not read here
    float loadingAdDuration = 0.0f;        // seconds
    std::string loadingMessage = "Loading Ad..";
    float adRequestTimeoutSeconds = 4.0f;
    // Legal & Support
    std::string supportUrl = "https://velmor.games/contact";
    std::string privacyPolicyUrl;
    std::string termsOfUseUrl;
    // Dummy Settings
    BannerPosition dummyBannerPosition = BannerPosition::Bottom;
    // AdMob Settings
    std::string admobAndroidAppId;
    std::string admobIosAppId;
    std::string admobAndroidBannerId;
    std::string admobIosBannerId;
    BannerType admobBannerType = BannerType::Banner;
    BannerPosition admobBannerPosition = BannerPosition::Bottom;
    std::string admobAndroidInterstitialId;
    std::string admobIosInterstitialId;
    std::string admobAndroidRewardedId;
    std::string admobIosRewardedId;
    bool admobUseAppOpenAd = true;
    std::string admobAndroidAppOpenId;
    std::string admobIosAppOpenId;
    // LevelPlay Settings
    std::string levelPlayAndroidAppKey;
    std::string levelPlayAndroidBannerId;
    std::string levelPlayAndroidInterstitialId;
    std::string levelPlayAndroidRewardedId;
    std::string levelPlayIosAppKey;
    std::string levelPlayIosBannerId;
    std::string levelPlayIosInterstitialId;
    std::string levelPlayIosRewardedId;
    BannerPosition levelPlayBannerPosition = BannerPosition::Bottom;
    BannerType levelPlayBannerType = BannerType::Banner;
    // AppLovin Settings
    std::string applovinSdkKey;
    std::string applovinAndroidBannerId;
    std::string applovinIosBannerId;
    std::string applovinAndroidInterstitialId;
    std::string applovinIosInterstitialId;
    std::string applovinAndroidRewardedId;
    std::string applovinIosRewardedId;
    BannerPosition applovinBannerPosition = BannerPosition::BottomCenter;
    bool applovinUseAdaptiveBanner = true;
    engine::Color applovinBannerBgColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Editor foldouts
    bool showDummy = true;
    bool showAdMob = false;
    bool showLevelPlay = false;
    bool showAppLovin = false;

    static constexpr float DefaultRequestTimeoutSeconds = 4.0f;

    void Fields(engine::FieldVisitor& v) override;
    // Bad values get one warning each, naming the file and the field, and their fallback.
    void OnLoaded() override;

    // Open the link in the system browser; an empty link is switched off and opens nothing.
    void OpenSupportUrl() const;
    void OpenPrivacyPolicy() const;
    void OpenTermsOfUse() const;

private:
    void Warn(std::string_view field, std::string_view problem) const;
    void CheckProvider(std::string_view field, AdProvider& provider) const;
    void CheckNotNegative(std::string_view field, int& seconds) const;
    void CheckAdMobUnitIds() const;
    void CheckLink(std::string_view field, std::string& url) const;
};

}  // namespace Velmor::Quenderholt::Monetization
