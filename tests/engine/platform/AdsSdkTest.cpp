#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/AdsSdk.h"
#include "engine/platform/desktop/SimulatedAdNetwork.h"
#include "engine/platform/testing/ScriptedAdsBackend.h"

using namespace engine;

namespace {

class ScriptedAds : public ::testing::Test {
protected:
    void SetUp() override {
        MobileAds::Reset();
        MobileAds::SetBackend(std::make_unique<ScriptedAdsBackend>());
    }
    void TearDown() override { MobileAds::Reset(); }
    ScriptedAdsBackend& Network() { return *MobileAds::BackendAs<ScriptedAdsBackend>(); }
    static void Dispatch() { MobileAds::DispatchPending(); }

    template <class Ad>
    std::shared_ptr<Ad> LoadOne(AdFormat format) {
        std::shared_ptr<Ad> loaded;
        Ad::Load("unit", AdRequest{}, [&](std::shared_ptr<Ad> ad, std::optional<AdError>) { loaded = ad; });
        EXPECT_TRUE(Network().CompleteLoad(format, true));
        Dispatch();
        return loaded;
    }
};

TEST_F(ScriptedAds, InitialisationIsReportedOnceAndNeverInsideTheCall) {
    int calls = 0;
    MobileAds::Initialize([&](const AdsInitializationStatus&) { ++calls; });
    MobileAds::Initialize([&](const AdsInitializationStatus&) { ++calls; });  // joins the one in flight
    EXPECT_EQ(Network().initializeCalls, 1);
    Network().CompleteInitialize();
    EXPECT_EQ(calls, 0);
    Dispatch();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(MobileAds::IsInitialized());

    MobileAds::Initialize([&](const AdsInitializationStatus&) { ++calls; });
    EXPECT_EQ(calls, 2);
    Dispatch();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Network().initializeCalls, 1);
}

TEST_F(ScriptedAds, LoadAnswersOnceWithTheAdOrTheError) {
    std::vector<std::pair<bool, std::string>> answers;
    auto record = [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
        answers.emplace_back(ad != nullptr, error ? error->message : "");
    };
    InterstitialAd::Load("inter", AdRequest{}, record);
    InterstitialAd::Load("inter", AdRequest{}, record);
    EXPECT_EQ(Network().PendingCount(AdFormat::Interstitial), 2);
    EXPECT_FALSE(Network().CompleteLoad(AdFormat::Rewarded, true));
    Network().CompleteLoad(AdFormat::Interstitial, true);
    Network().CompleteLoad(AdFormat::Interstitial, false, {3, "No fill"});
    EXPECT_TRUE(answers.empty());
    Dispatch();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::make_pair(true, std::string()));
    EXPECT_EQ(answers[1], std::make_pair(false, std::string("No fill")));
}

TEST_F(ScriptedAds, AShowEndsWithExactlyOneOfClosedOrFailed) {
    struct Case {
        const char* name;
        std::function<void(ScriptedAdsBackend&)> finish;
        int closed;
        int failed;
    };
    const Case cases[] = {
        {"closed", [](ScriptedAdsBackend& n) { n.CloseShown(); }, 1, 0},
        {"failed", [](ScriptedAdsBackend& n) { n.FailShown(); }, 0, 1},
        {"closed then failed", [](ScriptedAdsBackend& n) { n.CloseShown(); n.FailShown(); }, 1, 0},
        {"failed then closed", [](ScriptedAdsBackend& n) { n.FailShown(); n.CloseShown(); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ad = LoadOne<InterstitialAd>(AdFormat::Interstitial);
        ASSERT_TRUE(ad);
        int closed = 0, failed = 0;
        ad->OnAdFullScreenContentClosed.Subscribe([&] { ++closed; });
        ad->OnAdFullScreenContentFailed.Subscribe([&](const AdError&) { ++failed; });
        EXPECT_TRUE(ad->CanShowAd());
        ad->Show();
        EXPECT_FALSE(ad->CanShowAd());
        c.finish(Network());
        Dispatch();
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(failed, c.failed);
    }
}

TEST_F(ScriptedAds, AnAdShowsOnlyOnce) {
    auto ad = LoadOne<InterstitialAd>(AdFormat::Interstitial);
    int failed = 0;
    ad->OnAdFullScreenContentFailed.Subscribe([&](const AdError&) { ++failed; });
    ad->Show();
    Network().CloseShown();
    Dispatch();
    ad->Show();
    Dispatch();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Network().shown.size(), 1u);

    auto destroyed = LoadOne<InterstitialAd>(AdFormat::Interstitial);
    destroyed->Destroy();
    EXPECT_FALSE(destroyed->CanShowAd());
    EXPECT_EQ(Network().destroyedFullScreen, 1);
}

TEST_F(ScriptedAds, RewardIsPaidOnceWhicheverSideOfClosingItComes) {
    for (bool rewardAfterClose : {false, true}) {
        SCOPED_TRACE(rewardAfterClose);
        auto ad = LoadOne<RewardedAd>(AdFormat::Rewarded);
        std::vector<std::string> events;
        ad->OnAdFullScreenContentClosed.Subscribe([&] { events.push_back("closed"); });
        ad->Show([&](const AdReward&) { events.push_back("reward"); });
        if (rewardAfterClose) {
            Network().CloseShown();
            Network().RewardShown();
        } else {
            Network().CloseShown(/*rewardFirst=*/true);
        }
        Network().RewardShown();
        Dispatch();
        std::vector<std::string> expected = rewardAfterClose ? std::vector<std::string>{"closed", "reward"}
                                                             : std::vector<std::string>{"reward", "closed"};
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(ad->RewardPaid());
    }
}

TEST_F(ScriptedAds, BannersLoadHideAndDestroy) {
    int loaded = 0;
    {
        BannerView banner("banner-unit", AdSize::MediumRectangle(), AdPosition::Bottom);
        banner.OnBannerAdLoaded.Subscribe([&] { ++loaded; });
        banner.LoadAd(AdRequest{});
        ASSERT_EQ(Network().banners.size(), 1u);
        EXPECT_EQ(Network().banners[0].size, AdSize::MediumRectangle());
        EXPECT_EQ(Network().banners[0].position, AdPosition::Bottom);
        Network().CompleteBannerLoad();
        EXPECT_FALSE(banner.IsLoaded());
        Dispatch();
        EXPECT_EQ(loaded, 1);
        EXPECT_TRUE(banner.IsVisible());
        banner.Hide();
        EXPECT_FALSE(banner.IsVisible());
        EXPECT_FALSE(Network().banners[0].visible);
    }  // going out of scope destroys it
    EXPECT_TRUE(Network().banners[0].destroyed);

    // A load that completes after the banner is gone is dropped.
    auto late = std::make_unique<BannerView>("banner-unit", AdSize::Banner(), AdPosition::Top);
    late->OnBannerAdLoaded.Subscribe([&] { ++loaded; });
    late->LoadAd(AdRequest{});
    late->CompleteLoad(std::nullopt);
    late.reset();
    Dispatch();
    EXPECT_EQ(loaded, 1);
}

TEST_F(ScriptedAds, NotificationsFromAnotherThreadArriveOnTheDispatchingThread) {
    auto ad = LoadOne<InterstitialAd>(AdFormat::Interstitial);
    std::thread::id closedOn;
    ad->OnAdFullScreenContentClosed.Subscribe([&] { closedOn = std::this_thread::get_id(); });
    ad->Show();
    std::thread sdkThread([&] { ad->NotifyClosed(); });
    sdkThread.join();
    Dispatch();
    EXPECT_EQ(closedOn, std::this_thread::get_id());
}

TEST(AdSizes, AnchoredAdaptiveSpansTheWidth) {
    AdSize portrait = AdSize::AnchoredAdaptive(ScreenOrientation::Portrait, 411);
    EXPECT_EQ(portrait.width, 411);
    EXPECT_TRUE(portrait.adaptive);
    EXPECT_GE(portrait.height, 50);
    EXPECT_LE(portrait.height, 90);
    EXPECT_EQ(AdSize::AnchoredAdaptive(ScreenOrientation::Portrait, 320).height, 50);
}

class SimulatedAds : public ::testing::Test {
protected:
    void Install(SimulatedAdNetwork::Options options) {
        MobileAds::Reset();
        auto network = std::make_unique<SimulatedAdNetwork>(options);
        network_ = network.get();
        MobileAds::SetBackend(std::move(network));
    }
    void TearDown() override { MobileAds::Reset(); }
    SimulatedAdNetwork* network_ = nullptr;
};

TEST_F(SimulatedAds, FillRateDecidesTheLoad) {
    for (double fill : {0.0, 1.0}) {
        Install({.fillRate = fill, .loadDelaySeconds = 0, .initDelaySeconds = 0});
        bool answered = false, gotAd = false;
        RewardedAd::Load("r", AdRequest{}, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) {
            answered = true;
            gotAd = ad != nullptr;
        });
        MobileAds::DispatchPending();
        EXPECT_TRUE(answered);
        EXPECT_EQ(gotAd, fill == 1.0);
    }
}

TEST_F(SimulatedAds, APlaceholderClosesOnATapAndPaysTheReward) {
    Install({.loadDelaySeconds = 0, .initDelaySeconds = 0});
    std::function<void()> tap;
    AdFormat presented = AdFormat::Banner;
    network_->SetPresenter({nullptr, nullptr, [&](AdFormat format, const std::string&, std::function<void()> tapped) {
                                presented = format;
                                tap = std::move(tapped);
                            }});
    std::shared_ptr<RewardedAd> ad;
    RewardedAd::Load("r", AdRequest{}, [&](std::shared_ptr<RewardedAd> a, std::optional<AdError>) { ad = a; });
    MobileAds::DispatchPending();
    ASSERT_TRUE(ad);
    bool rewarded = false, closed = false;
    ad->OnAdFullScreenContentClosed.Subscribe([&] { closed = true; });
    ad->Show([&](const AdReward&) { rewarded = true; });
    MobileAds::DispatchPending();
    EXPECT_EQ(presented, AdFormat::Rewarded);
    ASSERT_TRUE(tap);
    EXPECT_FALSE(closed);
    tap();
    MobileAds::DispatchPending();
    EXPECT_TRUE(rewarded);
    EXPECT_TRUE(closed);
}

TEST_F(SimulatedAds, FailureAndAutoCloseWithoutAPresenter) {
    Install({.loadDelaySeconds = 0, .initDelaySeconds = 0, .failToShow = true});
    std::shared_ptr<InterstitialAd> ad;
    InterstitialAd::Load("i", AdRequest{}, [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = a; });
    MobileAds::DispatchPending();
    ASSERT_TRUE(ad);
    bool failed = false;
    ad->OnAdFullScreenContentFailed.Subscribe([&](const AdError&) { failed = true; });
    ad->Show();
    MobileAds::DispatchPending();
    EXPECT_TRUE(failed);

    network_->Settings().failToShow = false;
    network_->Settings().autoCloseSeconds = 0;
    InterstitialAd::Load("i", AdRequest{}, [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = a; });
    MobileAds::DispatchPending();
    bool closed = false;
    ad->OnAdFullScreenContentClosed.Subscribe([&] { closed = true; });
    ad->Show();
    MobileAds::DispatchPending();  // the show opens
    MobileAds::DispatchPending();  // and, with no one to tap it, closes
    EXPECT_TRUE(closed);
}

}  // namespace

namespace {

TEST(SimulatedBanners, ThePresenterDrawsALoadedBannerUntilItIsHiddenOrDestroyed) {
    MobileAds::Reset();
    SimulatedAdNetwork::Options options;
    options.loadDelaySeconds = 0;
    auto network = std::make_unique<SimulatedAdNetwork>(options);
    std::vector<std::string> drawn;
    network->SetPresenter({[&](const BannerView& b) { drawn.push_back("show " + b.AdUnitId()); },
                           [&](uint64_t) { drawn.push_back("hide"); }, nullptr});
    MobileAds::SetBackend(std::move(network));

    auto banner = std::make_unique<BannerView>("bottom-banner", AdSize::Banner(), AdPosition::Bottom);
    banner->LoadAd(AdRequest{});
    EXPECT_TRUE(drawn.empty());
    MobileAds::DispatchPending();  // the load completes
    MobileAds::DispatchPending();  // and the banner appears after its loaded notification
    EXPECT_EQ(drawn, (std::vector<std::string>{"show bottom-banner"}));
    banner->Hide();
    banner->Show();
    banner.reset();
    EXPECT_EQ(drawn, (std::vector<std::string>{"show bottom-banner", "hide", "show bottom-banner", "hide"}));
    MobileAds::Reset();
}

}  // namespace
