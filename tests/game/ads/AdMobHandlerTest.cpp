// The AdMob provider on the scripted ads network: set-up, banner size, edge and replacement, unit ids per
// platform, one result per show, and every SDK object destroyed exactly once.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "Monetization/Providers/AdMob/AdMobHandler.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::AdFormat;
using Monetization::AdMobHandler;
using Monetization::BannerPosition;
using Monetization::BannerType;

// Drives the AdMob provider against a scripted SDK that answers only when the test tells it to, so
// set-up, loads, shows and closes happen one step at a time. A test usually takes its handler from
// Ready(), fills the pending loads with FillAll, starts a show and then has the backend close or
// fail it. Frames run between an SDK answer and the check, because the SDK's dispatch works per
// frame. Banners are judged by the backend's records, full-screen ads by its pending loads and its
// count of destroyed ads.
constexpr const char* kIds =
    R"("admobAndroidBannerId": "android-banner", "admobIosBannerId": "ios-banner",
       "admobAndroidInterstitialId": "android-inter", "admobIosInterstitialId": "ios-inter",
       "admobAndroidRewardedId": "android-rewarded", "admobIosRewardedId": "ios-rewarded")";

class AdMobHandlerTest : public AdsFixture {
protected:
    // The order matters: CompleteInitialize answers an Initialize already made, and the frame
    // delivers that answer. On return one interstitial and one rewarded load are pending, still
    // unfilled.
    AdMobHandler& Ready() {
        handler_.Initialize(MakeSettings(kIds), [this] { ++initialized_; });
        Scripted().CompleteInitialize();
        Frames(1);
        return handler_;
    }
    AdMobHandler handler_;
    int initialized_ = 0;
};

TEST_F(AdMobHandlerTest, SetUpWaitsForTheSdkThenLoadsOneAdOfEachKind) {
    handler_.Initialize(MakeSettings(kIds), [this] { ++initialized_; });
    handler_.ShowBanner();  // before the SDK is ready: dropped
    Frames(1);
    EXPECT_FALSE(handler_.IsInitialized());
    EXPECT_EQ(initialized_, 0);
    Scripted().CompleteInitialize();
    Frames(1);
    EXPECT_TRUE(handler_.IsInitialized());
    EXPECT_EQ(initialized_, 1);
    EXPECT_TRUE(Log().Contains("[AdsManager] AdMob Initialized."));
    // The early ShowBanner was not queued either, so finishing set-up brings up no banner.
    EXPECT_TRUE(Scripted().banners.empty());
    EXPECT_EQ(Scripted().PendingCount(AdFormat::Interstitial), 1);
    EXPECT_EQ(Scripted().PendingCount(AdFormat::Rewarded), 1);
    EXPECT_FALSE(handler_.HasInterstitialLoaded());
    FillAll(AdFormat::Interstitial, true);
    EXPECT_TRUE(handler_.HasInterstitialLoaded());
    EXPECT_FALSE(handler_.HasRewardedLoaded());
}

TEST_F(AdMobHandlerTest, TheBannerSizeAndEdgeFollowTheSettings) {
    AdMobHandler& handler = Ready();
    // This is the same asset object the handler was given, so each change below shows in the next
    // Resolve call without a new Initialize.
    AdSettings& settings = *engine::AssetDatabase::Load<AdSettings>("AdsSettings");
    struct Case {
        int position;
        engine::AdPosition expected;
    };
    // Four positions share two edges: 0 and 2 resolve to the top, 1 and 3 to the bottom.
    for (Case c : {Case{0, engine::AdPosition::Top}, Case{1, engine::AdPosition::Bottom},
                   Case{2, engine::AdPosition::Top}, Case{3, engine::AdPosition::Bottom}}) {
        settings.admobBannerPosition = BannerPosition(c.position);
        EXPECT_EQ(handler.ResolveBannerPosition(), c.expected) << c.position;
    }
    settings.admobBannerType = BannerType::SmartBanner;
    EXPECT_EQ(handler.ResolveBannerSize(), engine::AdSize::Banner());
    settings.admobBannerType = BannerType::MediumRectangle;
    EXPECT_EQ(handler.ResolveBannerSize(), engine::AdSize::MediumRectangle());
    settings.admobBannerType = BannerType::Banner;
    EXPECT_TRUE(handler.ResolveBannerSize().adaptive);
    // The raw value 5 ends in the same adaptive size as Banner.
    settings.admobBannerType = BannerType(5);
    EXPECT_TRUE(handler.ResolveBannerSize().adaptive);
}

TEST_F(AdMobHandlerTest, EachShowReplacesTheBannerAndAHiddenBannerIsNeverTouchedAgain) {
    AdMobHandler& handler = Ready();
    handler.ShowBanner();
    handler.ShowBanner();
    // Destroyed banners stay in this list, so indexes hold and the size counts every banner made:
    // two shows here and one more below give 3.
    auto& banners = Scripted().banners;
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_TRUE(banners[0].destroyed);
    EXPECT_FALSE(banners[1].destroyed);
    EXPECT_EQ(banners[1].adUnitId, "android-banner");
    EXPECT_EQ(banners[1].loads, 1);

    handler.HideBanner();
    EXPECT_TRUE(banners[1].destroyed);
    EXPECT_FALSE(banners[1].visible);
    EXPECT_EQ(handler.Banner(), nullptr);
    // With no current banner a second hide has to do nothing; the log check at the end would catch
    // a call on the destroyed one.
    handler.HideBanner();
    Scripted().CompleteBannerLoad();  // a late load of a destroyed banner is dropped
    Frames(1);
    handler.ShowBanner();
    EXPECT_EQ(banners.size(), 3u);
    EXPECT_FALSE(Log().Contains("destroyed banner"));
}

TEST_F(AdMobHandlerTest, OnIosTheIosUnitIdsServe) {
    // Set before Ready(), because set-up already requests the first loads with the unit ids of the
    // current platform.
    device_->platform = engine::RuntimePlatform::IPhonePlayer;
    AdMobHandler& handler = Ready();
    handler.ShowBanner();
    EXPECT_EQ(Scripted().banners.back().adUnitId, "ios-banner");
    ASSERT_EQ(Scripted().pendingLoads.size(), 2u);
    EXPECT_EQ(Scripted().pendingLoads[0].adUnitId, "ios-inter");
    EXPECT_EQ(Scripted().pendingLoads[1].adUnitId, "ios-rewarded");
}

TEST_F(AdMobHandlerTest, ARewardCountsOnlyWhenEarnedBeforeTheAdClosed) {
    AdMobHandler& handler = Ready();
    enum class End { RewardThenClose, CloseOnly, CloseThenReward, FailToShow };
    struct Case {
        End end;
        bool expected;
    };
    for (Case c : {Case{End::RewardThenClose, true}, Case{End::CloseOnly, false}, Case{End::CloseThenReward, false},
                   Case{End::FailToShow, false}}) {
        SCOPED_TRACE(static_cast<int>(c.end));
        // Fills the load left pending by Ready() or by the round before, so each round depends on
        // the last one having asked for its next ad.
        FillAll(AdFormat::Rewarded, true);
        Answers answers;
        int opened = 0;
        handler.ShowRewarded(answers.Callback(), [&] { ++opened; });
        Frames(1);
        EXPECT_EQ(opened, 1);
        // Taken before the show ends, so the check below proves exactly one destroy per show, even
        // after the repeated close.
        const int destroyedBefore = Scripted().destroyedFullScreen;
        switch (c.end) {
            case End::RewardThenClose: Scripted().CloseShown(true); break;
            case End::CloseOnly: Scripted().CloseShown(false); break;
            case End::CloseThenReward:
                Scripted().CloseShown(false);
                Scripted().RewardShown();
                break;
            case End::FailToShow: Scripted().FailShown(); break;
        }
        Frames(2);
        Scripted().CloseShown(true);  // a second notice of the same show changes nothing
        Frames(2);
        EXPECT_EQ(answers.values, std::vector<bool>{c.expected});
        EXPECT_EQ(Scripted().destroyedFullScreen, destroyedBefore + 1);
        // Exactly one new load: the repeated close must not request another.
        EXPECT_EQ(Scripted().PendingCount(AdFormat::Rewarded), 1);
    }
}

TEST_F(AdMobHandlerTest, AShowWithNothingLoadedAnswersFalseAndTheLastLoadIsKept) {
    AdMobHandler& handler = Ready();
    Answers answers;
    handler.ShowInterstitial(answers.Callback());
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    // Ready() left one load pending and the failed show asked for another: 1 + 1 = 2.
    EXPECT_EQ(Scripted().PendingCount(AdFormat::Interstitial), 2);
    FillAll(AdFormat::Interstitial, true);
    EXPECT_TRUE(handler.HasInterstitialLoaded());
    EXPECT_EQ(Scripted().destroyedFullScreen, 1);  // the one the later load replaced
}

TEST_F(AdMobHandlerTest, AnAdOnScreenIsNeverDestroyedByAnotherRequest) {
    AdMobHandler& handler = Ready();
    FillAll(AdFormat::Interstitial, true);
    Answers first, second;
    handler.ShowInterstitial(first.Callback());
    Frames(1);
    handler.ShowInterstitial(second.Callback());  // the first is still on screen
    // The refusal comes inside the call, while the first caller is still waiting for its own
    // result.
    EXPECT_EQ(second.values, std::vector<bool>{false});
    EXPECT_EQ(Scripted().destroyedFullScreen, 0);
    Scripted().CloseShown();
    Frames(1);
    EXPECT_EQ(first.values, std::vector<bool>{true});
    EXPECT_EQ(Scripted().destroyedFullScreen, 1);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
