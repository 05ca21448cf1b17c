// The ads manager over each provider and each way an ad request can end: the caller gets exactly one
// result, the loading message shows only for network providers and never stays up, an ad on screen is
// waited for past the time-out, and a provider that never answers fails after it.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "Monetization/Providers/AdMob/AdMobHandler.h"
#include "Monetization/Providers/Dummy/DummyHandler.h"
#include "Monetization/Providers/LevelPlay/LevelPlayHandler.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::AdFormat;
using engine::NetworkReachability;

// Runs the ads manager with real providers behind it and checks how each request ends for the
// caller and for the message overlay. Every request collects its results in an Answers, so a
// missing or repeated answer shows as a list of the wrong length. AdMob shows are ended on command
// through the scripted backend, while other tests use a silent backend, the stub providers or the
// test provider with its buttons. Settings are given to the manager before it wakes, because
// waking may already start the providers. RunFor then moves time up to or past the time-out, where
// late answers would appear.
class AdsManagerTest : public AdsFixture {};

// AdMob for interstitials and rewarded ads on the scripted network, loaded and ready.
constexpr const char* kAdMobRoles =
    R"("bannerType": 1, "interstitialType": 1, "rewardedVideoType": 1, "admobAndroidBannerId": "ca-app-pub-3940256099942544/6300978111",
       "admobAndroidInterstitialId": "ca-app-pub-3940256099942544/1033173712",
       "admobAndroidRewardedId": "ca-app-pub-3940256099942544/5224354917")";

TEST_F(AdsManagerTest, AdMobOutcomesGiveOneResultAndLeaveNoOverlay) {
    MakeOverlay();
    MakeSettingsManager();
    AdsManager* ads = MakeManager(MakeSettings(kAdMobRoles));
    // The manager has already begun set-up, as loadAdsOnStart is on by default; this answer and
    // the next frame leave a load of each kind pending.
    Scripted().CompleteInitialize();
    Frames(1);

    enum class Act { Close, CloseWithReward, CloseWithRewardLate, FailToShow, Nothing };
    struct Case {
        const char* name;
        bool rewarded;
        bool filled;
        bool offline;
        Act act;
        bool expected;
    };
    // A closed interstitial counts as a success, but a rewarded ad closed without its reward does
    // not: the same Act::Close expects true in the first row and false in the third.
    const Case cases[] = {
        {"interstitial filled and closed", false, true, false, Act::Close, true},
        {"rewarded closed after the reward", true, true, false, Act::CloseWithReward, true},
        {"rewarded closed early, no reward", true, true, false, Act::Close, false},
        // Real rewarded ads run 15-30 s: the reward watched for is paid, whatever the time-out.
        {"rewarded closed late", true, true, false, Act::CloseWithRewardLate, true},
        {"interstitial fails to show online", false, true, false, Act::FailToShow, false},
        {"interstitial no fill online", false, false, false, Act::Nothing, false},
        {"rewarded no fill online", true, false, false, Act::Nothing, false},
    };
    // All rows share one manager, so each starts from the load the row before left pending; the
    // last check in the loop guards that chain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network_->Set(c.offline ? NetworkReachability::NotReachable : NetworkReachability::ViaLocalAreaNetwork);
        const AdFormat format = c.rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
        // An unfilled row also answers its pending loads, only without an ad, so the show below
        // starts with nothing loaded.
        FillAll(format, c.filled);
        ASSERT_EQ(c.rewarded ? ads->HasRewardedLoaded() : ads->HasInterstitialLoaded(), c.filled);
        Answers answers;
        if (c.rewarded) ads->ShowRewarded(answers.Callback());
        else ads->ShowInterstitial(answers.Callback());
        if (c.filled) {
            EXPECT_TRUE(MessageUp());
            EXPECT_EQ(MessageLine(), "Loading Ad..");
        }
        Frames(2);  // the SDK reports the ad on screen
        switch (c.act) {
            case Act::Close: Scripted().CloseShown(false); break;
            case Act::CloseWithReward: Scripted().CloseShown(true); break;
            case Act::CloseWithRewardLate:
                // The reward arrives first and the close, which carries none, comes 10 s later,
                // well past the 4 s time-out. The earned reward has to be remembered until then
                // for the result to be true.
                Scripted().RewardShown();
                RunFor(10.0);
                EXPECT_TRUE(answers.values.empty()) << "the time-out ended an ad on screen";
                Scripted().CloseShown(false);
                break;
            case Act::FailToShow: Scripted().FailShown(); break;
            case Act::Nothing: break;
        }
        RunFor(5.0);  // past the time-out: a late watchdog must not answer again
        EXPECT_EQ(answers.values, std::vector<bool>{c.expected});
        EXPECT_FALSE(MessageUp());
        // After every show or failed show the next ad of the kind is loading.
        EXPECT_GE(Scripted().PendingCount(format), 1);
    }
}

TEST_F(AdsManagerTest, ANoFillOfflineShowsTheNoticeUntilATapOrTheNetworkReturns) {
    MakeOverlay();
    MakeSettingsManager();
    AdsManager* ads = MakeManager(MakeSettings(kAdMobRoles));
    Scripted().CompleteInitialize();
    Frames(1);

    for (bool closeByTap : {true, false}) {
        SCOPED_TRACE(closeByTap ? "tap" : "network back");
        // Leaves no interstitial to show, so the request below fails and brings up the notice.
        FillAll(AdFormat::Interstitial, false);
        network_->Set(NetworkReachability::NotReachable);
        Answers answers;
        ads->ShowInterstitial(answers.Callback());
        // No frame has run since the call: the caller has its result at once, while the notice
        // stays up on its own.
        EXPECT_EQ(answers.values, std::vector<bool>{false});
        EXPECT_TRUE(MessageUp());
        EXPECT_EQ(MessageLine(), "No Internet Connection");
        RunFor(3.0);
        EXPECT_TRUE(MessageUp()) << "the notice is for the player to read";
        // The middle of the 1080 x 1920 test screen. The other round sends no input, so only the
        // returning network can close the notice.
        if (closeByTap) Tap({540, 960});
        else network_->Set(NetworkReachability::ViaLocalAreaNetwork);
        Frames(2);
        EXPECT_FALSE(MessageUp());
        // Puts the network back after the tap round, so that the next round starts online; after
        // the other round it changes nothing.
        network_->Set(NetworkReachability::ViaLocalAreaNetwork);
    }
}

TEST_F(AdsManagerTest, AFailureOfflineWithoutASettingsManagerLeavesNoOverlay) {
    MakeOverlay();
    AdsManager* ads = MakeManager(MakeSettings(kAdMobRoles));
    Scripted().CompleteInitialize();
    Frames(1);
    network_->Set(NetworkReachability::NotReachable);
    Answers answers;
    ads->ShowRewarded(answers.Callback());
    // The rewarded load was never answered, so there is no ad to show and the request fails inside
    // the call. The no-internet texts belong to the settings manager, and without one no notice
    // may stay on screen.
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    EXPECT_FALSE(MessageUp());
}

// Shows nothing and reports nothing: an SDK that took the show and went silent.
class SilentShowBackend final : public engine::AdsSdkBackend {
public:
    // Answers inside the call, so tests on this backend need no CompleteInitialize.
    void Initialize(std::function<void(const engine::AdsInitializationStatus&)> done) override { done({}); }
    void LoadBanner(engine::BannerView&, const engine::AdRequest&) override {}
    void SetBannerVisible(engine::BannerView&, bool) override {}
    void DestroyBanner(engine::BannerView&) override {}
    void LoadFullScreen(engine::AdFormat format, const std::string& unit, const engine::AdRequest&,
                        LoadDone done) override {
        // Hands back an ad and no error at once, so every load succeeds and only the show goes
        // unanswered.
        done(engine::FullScreenAd::Create(format, unit), std::nullopt);
    }
    void ShowFullScreen(std::shared_ptr<engine::FullScreenAd> ad) override { kept.push_back(std::move(ad)); }
    // Holds a reference to each shown ad, so it stays alive while the manager waits for an answer
    // that does not come.
    std::vector<std::shared_ptr<engine::FullScreenAd>> kept;
};

TEST_F(AdsManagerTest, AProviderThatNeverAnswersFailsAfterTheTimeOut) {
    struct Case {
        const char* name;
        float timeout;  // set in code, past the asset's own checks
        bool warned;
    };
    for (const Case& c : {Case{"4 s", 4.0f, false}, Case{"0 falls back to 4 s", 0.0f, true},
                          Case{"negative falls back to 4 s", -1.0f, true}}) {
        SCOPED_TRACE(c.name);
        // Restarts the fixture by hand so that each case gets a new engine and manager. Tearing
        // down first keeps the pairs even: the framework's own SetUp came before the loop and its
        // TearDown follows it.
        TearDown();
        SetUp();
        // Has to come after SetUp, which installs the scripted backend, and before MakeManager,
        // which starts the providers.
        engine::MobileAds::SetBackend(std::make_unique<SilentShowBackend>());
        MakeOverlay();
        AdSettings* settings = MakeSettings(kAdMobRoles);
        // Assigned after loading, so the asset's check cannot replace 0 or -1 with 4 and the
        // manager's own fallback is what gets tested.
        settings->adRequestTimeoutSeconds = c.timeout;
        AdsManager* ads = MakeManager(settings);
        Frames(2);
        ASSERT_TRUE(ads->HasInterstitialLoaded());
        Answers answers;
        ads->ShowInterstitial(answers.Callback());
        // The two waits bracket the time-out: nothing at 3.9 s, and the answer by 3.9 + 0.2 = 4.1
        // s. All three cases share these numbers because 0 and -1 also end up as 4 s.
        RunFor(3.9);
        EXPECT_TRUE(answers.values.empty());
        EXPECT_TRUE(MessageUp());
        RunFor(0.2);
        EXPECT_EQ(answers.values, std::vector<bool>{false});
        EXPECT_FALSE(MessageUp());
        EXPECT_EQ(Log().Contains("adRequestTimeoutSeconds"), c.warned);
    }
}

TEST_F(AdsManagerTest, TestProviderAnswersThePressedButtonWithoutALoadingMessage) {
    MakeOverlay();
    MakeSettingsManager();
    AdsManager* ads = MakeManager(MakeSettings(""));
    // Each role has a provider of its own, so the interstitial and rewarded panels are fetched
    // from different controllers.
    auto* interstitial = dynamic_cast<Monetization::DummyHandler*>(ads->InterstitialProvider());
    auto* rewarded = dynamic_cast<Monetization::DummyHandler*>(ads->RewardedProvider());
    ASSERT_TRUE(interstitial && rewarded);
    network_->Set(NetworkReachability::NotReachable);  // test ads never look at the network

    struct Case {
        const char* name;
        bool rewarded;
        const char* button;
        double waitSeconds;
        bool expected;
    };
    // The 1 s rows press the button within the 4 s default time-out and the 6 s rows after it;
    // both must give the button's answer, since an ad on screen is not timed out.
    const Case cases[] = {
        {"interstitial CLOSE", false, "CLOSE", 1.0, true},
        {"rewarded GET REWARD", true, "GET REWARD", 1.0, true},
        {"rewarded CLOSE", true, "CLOSE", 1.0, false},
        {"interstitial closed after the time-out", false, "CLOSE", 6.0, true},
        {"rewarded after the time-out", true, "GET REWARD", 6.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        if (c.rewarded) ads->ShowRewarded(answers.Callback());
        else ads->ShowInterstitial(answers.Callback());
        EXPECT_FALSE(MessageUp());
        engine::GameObject* panel = c.rewarded ? rewarded->Controller()->RewardedVideoObject()
                                               : interstitial->Controller()->InterstitialObject();
        RunFor(c.waitSeconds);
        ASSERT_TRUE(panel->ActiveSelf());
        EXPECT_TRUE(answers.values.empty());
        // FindButton adds " Button" to the text, so "GET REWARD" looks for an object named "GET
        // REWARD Button".
        FindButton(panel, c.button)->Press();
        EXPECT_FALSE(panel->ActiveSelf());
        // Leaves time for the result to arrive and for a wrong second one to show up.
        RunFor(5.0);
        EXPECT_EQ(answers.values, std::vector<bool>{c.expected});
        EXPECT_FALSE(MessageUp());
    }
}

TEST_F(AdsManagerTest, StubProvidersAnswerFalseAfterTheMinimumLoadingTime) {
    MakeOverlay();
    // Provider 3 is AppLovin and 2 is LevelPlay, as the log lines below confirm; both still report
    // Ready although their defines are missing.
    AdSettings* settings = MakeSettings(R"("interstitialType": 3, "rewardedVideoType": 2)");
    AdsManager* ads = MakeManager(settings);
    for (float duration : {0.0f, 2.0f}) {
        SCOPED_TRACE(duration);
        // Changed after the manager was built, so the duration has to be read at each request and
        // not kept from set-up.
        settings->loadingAdDuration = duration;
        EXPECT_TRUE(Log().Contains("[AppLovin] XK_ADS_APPLOVIN define missing."));
        EXPECT_TRUE(Log().Contains("[LevelPlay] XK_ADS_LEVELPLAY define missing."));
        EXPECT_TRUE(Log().Contains("[AdsManager] Interstitial (AppLovin) Ready."));
        EXPECT_TRUE(Log().Contains("[AdsManager] Rewarded (LevelPlay) Ready."));
        for (bool rewarded : {false, true}) {
            Answers answers;
            if (rewarded) ads->ShowRewarded(answers.Callback());
            else ads->ShowInterstitial(answers.Callback());
            // With a duration of 0 this block is skipped: the answer must be there, and the
            // message gone, when the call returns.
            if (duration > 0.0f) {
                EXPECT_TRUE(answers.values.empty());
                EXPECT_TRUE(MessageUp());
                // For 2 s the message is still up at 1.9 s, and by 2.1 s the false answer has come
                // and the message is down.
                RunFor(duration - 0.1);
                EXPECT_TRUE(MessageUp());
                RunFor(0.2);
            }
            EXPECT_EQ(answers.values, std::vector<bool>{false});
            EXPECT_FALSE(MessageUp());
        }
    }
}

TEST_F(AdsManagerTest, ARoleWithAnUnknownProviderGetsTheTestProvider) {
    for (int value : {7, -1}) {
        EXPECT_EQ(dynamic_cast<Monetization::DummyHandler*>(AdsManager::CreateProvider(AdProvider(value)).get()) !=
                      nullptr,
                  true)
            << value;
    }
    AdSettings* settings = MakeSettings("");
    settings->interstitialType = AdProvider(7);  // set in code, past the asset's checks
    AdsManager* ads = MakeManager(settings);
    EXPECT_NE(dynamic_cast<Monetization::DummyHandler*>(ads->InterstitialProvider()), nullptr);
    // The log gives the raw number, since the value names no provider, although the test provider
    // is the one doing the work.
    EXPECT_TRUE(Log().Contains("[AdsManager] Interstitial (7) Ready."));
}

TEST_F(AdsManagerTest, AdsOffOrNoSettingsAnswerFalseAtOnceWithoutAMessage) {
    MakeOverlay();
    struct Case {
        const char* name;
        const char* fields;
        bool hasSettings;
        const char* logLine;
    };
    for (const Case& c : {Case{"ads off", R"("adsEnabled": false)", true, "Ads Enabled is off in AdsSettings"},
                          Case{"no settings", "", false, "[AdsManager] The AdSettings reference is missing"}}) {
        SCOPED_TRACE(c.name);
        // Starts each case on a new engine, so the manager of the case before cannot influence
        // this one.
        TearDown();
        SetUp();
        // Made again after the restart: with no overlay MessageUp() returns false whatever the
        // manager does, and the last check would prove nothing.
        MakeOverlay();
        AdsManager* ads = MakeManager(c.hasSettings ? MakeSettings(c.fields) : nullptr);
        EXPECT_TRUE(Log().Contains(c.logLine));
        EXPECT_FALSE(ads->ProvidersReady());
        EXPECT_EQ(ads->InterstitialProvider(), nullptr);
        Answers answers;
        ads->ShowInterstitial(answers.Callback());
        ads->ShowRewarded(answers.Callback());
        // There are no providers here, so these two calls only have to return without effect; they
        // add nothing to the answers.
        ads->ShowBanner();
        ads->HideBanner();
        // One false for each of the two requests, with no frame run in between.
        EXPECT_EQ(answers.values, (std::vector<bool>{false, false}));
        EXPECT_FALSE(MessageUp());
    }
}

TEST_F(AdsManagerTest, ABannerIsShownOnlyWithAdsOnButAlwaysHidden) {
    AdSettings* settings = MakeSettings("");
    AdsManager* ads = MakeManager(settings);
    auto* banner = dynamic_cast<Monetization::DummyHandler*>(ads->BannerProvider());
    ASSERT_NE(banner, nullptr);
    engine::GameObject* view = banner->Controller()->BannerObject();
    ads->ShowBanner();
    EXPECT_TRUE(view->ActiveSelf());
    // The switch is read at each call. Hiding ignores it, so a banner already on screen can still
    // be removed once ads are off, while the next show is refused.
    settings->adsEnabled = false;
    ads->HideBanner();
    EXPECT_FALSE(view->ActiveSelf());
    ads->ShowBanner();
    EXPECT_FALSE(view->ActiveSelf());
}

TEST_F(AdsManagerTest, LoadAdsOnStartOffPutsTheSetUpOffUntilAsked) {
    AdsManager* ads = MakeManager(MakeSettings(R"("loadAdsOnStart": false)"));
    EXPECT_FALSE(ads->ProvidersReady());
    Answers answers;
    ads->ShowInterstitial(answers.Callback());
    // A request made before set-up fails at once instead of waiting for the providers.
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    ads->InitializeProviders();
    EXPECT_TRUE(ads->ProvidersReady());
    EXPECT_TRUE(ads->HasInterstitialLoaded());
    // A repeated call must not build the providers again; the Ready line counted below would then
    // appear twice.
    ads->InitializeProviders();
    EXPECT_EQ(Log().CountContaining("[AdsManager] Interstitial (Dummy) Ready."), 1);
}

TEST_F(AdsManagerTest, ASecondManagerDestroysItselfAndTheFirstPersists) {
    AdSettings* settings = MakeSettings("");
    AdsManager* first = MakeManager(settings);
    MakeManager(settings);
    // Gives the second manager's removal a frame to take effect before the lookup by name, which
    // must find the first.
    Frames(1);
    EXPECT_EQ(AdsManager::Instance(), first);
    EXPECT_EQ(first->gameObject()->GetScene(), &Engine().PersistentScene());
    EXPECT_EQ(engine::FindGameObject("AdsManager"), first->gameObject());
    // A single Ready line shows that the second manager set up no providers of its own before it
    // went.
    EXPECT_EQ(Log().CountContaining("[AdsManager] Banner (Dummy) Ready."), 1);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
