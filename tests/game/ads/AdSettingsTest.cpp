// The ad settings asset: the defaults of a new asset and of the shipped one, one warning per bad value
// with its fallback, and links that open only when set and only as http(s).
#include <gtest/gtest.h>

#include "AdsFixture.h"

namespace Velmor::Quenderholt::testing {
namespace {

using Monetization::BannerPosition;
using Monetization::BannerType;

// Checks the ad settings asset as it comes out of the asset database: its defaults, the
// replacement of bad values, and its links. MakeSettings wraps a few JSON fields into an asset,
// loads it and returns the object, and the tests then read that object, the log and the device's
// list of opened links. Values assigned in code after the load do not pass the asset's checks,
// which the link test uses to reach the device layer.
class AdSettingsTest : public AdsFixture {};

// Both the asset built in code and the shipped file go through this one list, so a changed default
// has to be changed in the class, in the shipped JSON and here together.
void ExpectDefaults(const AdSettings& s) {
    EXPECT_TRUE(s.adsEnabled);
    EXPECT_EQ(s.bannerType, AdProvider::Dummy);
    EXPECT_EQ(s.interstitialType, AdProvider::Dummy);
    EXPECT_EQ(s.rewardedVideoType, AdProvider::Dummy);
    EXPECT_TRUE(s.loadAdsOnStart);
    EXPECT_EQ(s.interstitialFirstStartDelay, 40);
    EXPECT_EQ(s.interstitialStartDelay, 40);
    EXPECT_EQ(s.interstitialShowingDelay, 30);
    EXPECT_EQ(s.loadingAdDuration, 0.0f);
    EXPECT_EQ(s.loadingMessage, "Loading Ad..");
    EXPECT_EQ(s.adRequestTimeoutSeconds, 4.0f);
    EXPECT_EQ(s.privacyPolicyUrl, "");
    EXPECT_EQ(s.termsOfUseUrl, "");
    EXPECT_EQ(s.dummyBannerPosition, BannerPosition::Bottom);
    EXPECT_EQ(s.admobBannerType, BannerType::Banner);
    EXPECT_EQ(s.admobBannerPosition, BannerPosition::Bottom);
    EXPECT_EQ(s.applovinBannerPosition, BannerPosition::BottomCenter);
}

TEST_F(AdSettingsTest, ANewAssetAndTheShippedOneHoldTheDefaults) {
    AdSettings fresh;
    ExpectDefaults(fresh);
    EXPECT_EQ(fresh.Name(), "AdsSettings");
    ASSERT_EQ(LoadShippedAsset("data/AdsSettings.json"), 0);
    AdSettings* shipped = engine::AssetDatabase::Load<AdSettings>("AdsSettings");
    ASSERT_NE(shipped, nullptr);
    ExpectDefaults(*shipped);
    // The shipped file must pass the asset's own checks without a single replaced value.
    EXPECT_EQ(Log().Count(engine::LogLevel::Warning), 0);
}

TEST_F(AdSettingsTest, EachBadValueGetsOneWarningNamingFileAndFieldAndItsFallback) {
    struct Case {
        const char* fields;
        const char* field;  // named by the warning
        std::function<bool(const AdSettings&)> fellBack;
    };
    // A fallback is not always the field's default: an interstitialFirstStartDelay of -40 becomes
    // 0, not 40, while a bad time-out returns to 4. The admobAndroidRewardedId row needs two
    // fields, since the empty id is tested with AdMob chosen for rewarded ads, and that choice is
    // kept despite the warning.
    const Case cases[] = {
        {R"("bannerType": 9)", "bannerType", [](auto& s) { return s.bannerType == AdProvider::Dummy; }},
        {R"("interstitialType": -2)", "interstitialType",
         [](auto& s) { return s.interstitialType == AdProvider::Dummy; }},
        {R"("rewardedVideoType": 4)", "rewardedVideoType",
         [](auto& s) { return s.rewardedVideoType == AdProvider::Dummy; }},
        {R"("adRequestTimeoutSeconds": -3)", "adRequestTimeoutSeconds",
         [](auto& s) { return s.adRequestTimeoutSeconds == 4.0f; }},
        {R"("adRequestTimeoutSeconds": 0)", "adRequestTimeoutSeconds",
         [](auto& s) { return s.adRequestTimeoutSeconds == 4.0f; }},
        {R"("loadingAdDuration": -1.5)", "loadingAdDuration", [](auto& s) { return s.loadingAdDuration == 0.0f; }},
        {R"("interstitialFirstStartDelay": -40)", "interstitialFirstStartDelay",
         [](auto& s) { return s.interstitialFirstStartDelay == 0; }},
        {R"("interstitialStartDelay": -1)", "interstitialStartDelay",
         [](auto& s) { return s.interstitialStartDelay == 0; }},
        {R"("rewardedVideoType": 1, "admobAndroidRewardedId": "")", "admobAndroidRewardedId",
         [](auto& s) { return s.rewardedVideoType == AdProvider::AdMob; }},
        {R"("privacyPolicyUrl": "javascript:void")", "privacyPolicyUrl",
         [](auto& s) { return s.privacyPolicyUrl.empty(); }},
        {R"("supportUrl": "file:///etc/passwd")", "supportUrl", [](auto& s) { return s.supportUrl.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Every round loads an asset of the same name, so the old one goes first; the log is
        // emptied so that the count of one belongs to this row alone.
        engine::AssetDatabase::Clear();
        Log().Clear();
        // The path differs from the default one, so finding it in the warning shows that the real
        // file is named.
        AdSettings* settings = MakeSettings(c.fields, "data/BadAds.json");
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(Log().Count(engine::LogLevel::Warning), 1);
        ASSERT_FALSE(Log().Lines().empty());
        const std::string& line = Log().Lines().back().text;
        EXPECT_NE(line.find("data/BadAds.json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.field), std::string::npos) << line;
        EXPECT_TRUE(c.fellBack(*settings));
    }
}

TEST_F(AdSettingsTest, AdIdsNeverReachTheLog) {
    const std::string secretId = "ca-app-pub-1111222233334444/5555666677";
    // Both roles use AdMob but the Android rewarded id is left out, which forces a warning.
    // Without it the search below could pass on an empty log.
    MakeSettings(R"("interstitialType": 1, "rewardedVideoType": 1, "admobAndroidInterstitialId": ")" + secretId +
                 R"(", "admobIosRewardedId": ")" + secretId + "\"");
    EXPECT_TRUE(Log().Contains("admobAndroidRewardedId is empty"));
    // Only the middle digits are searched for, so a line quoting just that part of the id fails
    // too.
    for (const auto& line : Log().Lines()) EXPECT_EQ(line.text.find("1111222233334444"), std::string::npos) << line.text;
}

TEST_F(AdSettingsTest, LinksOpenOnlyWhenSet) {
    AdSettings* settings = MakeSettings(R"("termsOfUseUrl": "http://velmor.games/terms")");
    settings->OpenPrivacyPolicy();
    EXPECT_TRUE(device_->openedUrls.empty());
    // The JSON sets no support link, so this one opens from its default, whereas the empty privacy
    // link above opened nothing.
    settings->OpenSupportUrl();
    settings->OpenTermsOfUse();
    EXPECT_EQ(device_->openedUrls, (std::vector<std::string>{"https://velmor.games/contact", "http://velmor.games/terms"}));
    // A link set in code past the asset's checks is still refused by the device layer.
    settings->privacyPolicyUrl = "intent://settings";
    settings->OpenPrivacyPolicy();
    // Still the two links opened earlier; the refused one was not added.
    EXPECT_EQ(device_->openedUrls.size(), 2u);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
