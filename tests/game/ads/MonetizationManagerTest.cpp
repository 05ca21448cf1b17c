// The pacing facade: interstitials paced by the two delays from its creation and from the last one let
// through, and every operation safe without settings.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "Monetization/Core/MonetizationManager.h"
#include "Monetization/Providers/Dummy/DummyHandler.h"

namespace Velmor::Quenderholt::testing {
namespace {

using Monetization::MonetizationManager;

// Checks when the facade lets an interstitial through and what it forwards to the ads manager.
// Tests create an AdsManager and a facade, move the clock with RunFor, and answer the ads through
// the on-screen test provider's buttons.
class MonetizationManagerTest : public AdsFixture {
protected:
    MonetizationManager* MakeFacade(AdSettings* settings) {
        return MakeWithSettings<MonetizationManager>("MonetizationManager", settings);
    }
    // Answers the test interstitial on screen, if any, once it may be closed; the seconds that took.
    double CloseInterstitial() {
        // Needs an AdsManager whose interstitial provider is the test provider.
        auto* dummy = dynamic_cast<Monetization::DummyHandler*>(AdsManager::Instance()->InterstitialProvider());
        const double waited = WaitPastOpeningGuard();
        if (auto* close = FindButton(dummy->Controller()->InterstitialObject(), "CLOSE")) close->Press();
        return waited;
    }
};

// With default settings the first interstitial passes at 40 seconds, not at 39. The next passes at
// 80, 40 seconds after the last one was let through rather than after it was closed, and the
// refusals at 50 and 79.9 do not restart the wait.
TEST_F(MonetizationManagerTest, InterstitialsArePacedFromTheStartAndFromTheLastRequest) {
    AdSettings* settings = MakeSettings("");
    MakeManager(settings);
    MonetizationManager* facade = MakeFacade(settings);
    struct Step {
        double at;  // seconds after the facade's creation
        bool passes;
    };
    double now = 0.0;
    for (Step step : {Step{39.0, false}, Step{40.0, true}, Step{50.0, false}, Step{79.9, false}, Step{80.0, true}}) {
        SCOPED_TRACE(step.at);
        RunFor(step.at - now);
        now = step.at;
        Answers answers;
        EXPECT_EQ(facade->TryShowInterstitial(answers.Callback()), step.passes);
        if (step.passes) {
            EXPECT_TRUE(answers.values.empty());
            // Closing takes time on the same clock. Adding it here makes the next RunFor cover
            // only what is left until the step at 50.
            now += CloseInterstitial();
            EXPECT_EQ(answers.values, std::vector<bool>{true});
        } else {
            // A refused request is answered false at once, so its caller never waits.
            EXPECT_EQ(answers.values, std::vector<bool>{false});
        }
    }
}

TEST_F(MonetizationManagerTest, WithoutSettingsEverythingAnswersFalseButTheBannerStillHides) {
    // No settings asset is loaded when the facade wakes, so it cannot find one either.
    MonetizationManager* facade = MakeFacade(nullptr);
    AdsManager* ads = MakeManager(MakeSettings(""));
    EXPECT_TRUE(Log().Contains("[MonetizationManager] The AdSettings reference is missing"));
    auto* banner = dynamic_cast<Monetization::DummyHandler*>(ads->BannerProvider());
    // Shown through the ads manager, so that the facade's HideBanner has a visible banner to hide
    // at the end.
    ads->ShowBanner();
    // Well past the 40 second delay, so the refusals below come from the missing settings and not
    // from pacing.
    RunFor(100.0);
    Answers answers;
    EXPECT_FALSE(facade->CanShowInterstitial());
    EXPECT_FALSE(facade->TryShowInterstitial(answers.Callback()));
    facade->ShowRewarded(answers.Callback());
    facade->ShowBanner();
    facade->OpenSupport();
    facade->OpenPrivacyPolicy();
    facade->OpenTermsOfUse();
    // One false from TryShowInterstitial and one from ShowRewarded.
    EXPECT_EQ(answers.values, (std::vector<bool>{false, false}));
    EXPECT_TRUE(device_->openedUrls.empty());
    facade->HideBanner();
    EXPECT_FALSE(banner->Controller()->BannerObject()->ActiveSelf());
}

TEST_F(MonetizationManagerTest, RewardedAdsAndLinksAreForwarded) {
    AdSettings* settings = MakeSettings("");
    AdsManager* ads = MakeManager(settings);
    MonetizationManager* facade = MakeFacade(settings);
    Answers answers;
    facade->ShowRewarded(answers.Callback());  // not paced
    auto* rewarded = dynamic_cast<Monetization::DummyHandler*>(ads->RewardedProvider());
    WaitPastOpeningGuard();
    FindButton(rewarded->Controller()->RewardedVideoObject(), "GET REWARD")->Press();
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    facade->OpenSupport();
    EXPECT_EQ(device_->openedUrls, std::vector<std::string>{settings->supportUrl});
    // A second facade does not take the first one's place as the instance.
    MakeFacade(settings);
    EXPECT_EQ(MonetizationManager::Instance(), facade);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
