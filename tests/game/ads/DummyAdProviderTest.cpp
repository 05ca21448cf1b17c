// The on-screen test provider: its overlay's layout and colours, taps on its buttons as the ad's result,
// a show that replaces an unanswered one, and the calls made without an overlay.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "Monetization/Providers/Dummy/DummyHandler.h"
#include "ProjectSetting.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace Velmor::Quenderholt::testing {
namespace {

using Monetization::BannerPosition;
using Monetization::DummyAdController;
using Monetization::DummyHandler;

// Drives the test ad provider on a headless 1080 by 1920 screen and checks what its overlay shows
// and what each caller hears back. Handler() sets up the fixture's provider, which builds an
// overlay controller; a test then shows an ad, lets the opening guard pass, taps or presses a
// button, and reads the result from an Answers. The banner test makes controllers directly, and
// the last test uses a provider that was never set up.
class DummyAdProviderTest : public AdsFixture {
protected:
    // With empty fields the settings keep their defaults. Initialize counts its completion in
    // initialized_, and one frame runs before the handler is returned, so the UI module has had a
    // turn with the new overlay. An asset the overlay should find while it is built, such as
    // ProjectSetting, has to be loaded before this call.
    DummyHandler& Handler(const std::string& fields = "") {
        handler_.Initialize(MakeSettings(fields), [this] { ++initialized_; });
        Frames(1);
        return handler_;
    }
    bool Contains(engine::GameObject* object, engine::Vector2 point) {
        return engine::RectTransformUtility::RectangleContainsScreenPoint(
            *object->GetComponent<engine::RectTransform>(), point);
    }
    DummyHandler handler_;
    int initialized_ = 0;
};

// Top and TopCenter must give the same full-width strip, and so must Bottom and BottomCenter.
// Screen y grows upwards, so a strip 100 high covers 1820 to 1920 at the top and 0 to 100 at the
// bottom.
TEST_F(DummyAdProviderTest, TheBannerSpansTheChosenEdge) {
    struct Case {
        BannerPosition position;
        bool top;
    };
    for (Case c : {Case{BannerPosition::Top, true}, Case{BannerPosition::TopCenter, true},
                   Case{BannerPosition::Bottom, false}, Case{BannerPosition::BottomCenter, false}}) {
        SCOPED_TRACE(static_cast<int>(c.position));
        // Declared before the controller that is given its address, and the controller is
        // destroyed at the end of the pass, so the settings outlive their user.
        AdSettings settings;
        settings.dummyBannerPosition = c.position;
        DummyAdController* controller = DummyAdController::CreateObject(&settings);
        controller->ShowBanner();
        Frames(1);
        engine::GameObject* banner = controller->BannerObject();
        // Half the strip's height in from the edge: 1870 at the top, 50 at the bottom. The outside
        // point lies 10 beyond the strip's inner border, at 1810 or 110.
        const float edgeY = c.top ? 1920.0f - 50.0f : 50.0f;
        const float outsideY = c.top ? 1920.0f - 110.0f : 110.0f;
        // Two pixels in from the left and right edges, to catch a strip that is centred but too
        // narrow.
        EXPECT_TRUE(Contains(banner, {2.0f, edgeY}));
        EXPECT_TRUE(Contains(banner, {1078.0f, edgeY}));
        EXPECT_FALSE(Contains(banner, {540.0f, outsideY}));
        const engine::Rect& rect = banner->GetComponent<engine::RectTransform>()->rect();
        EXPECT_FLOAT_EQ(rect.width, 1080.0f);
        EXPECT_FLOAT_EQ(rect.height, 100.0f);
        engine::DestroyImmediate(controller->gameObject());
    }
}

TEST_F(DummyAdProviderTest, TheOverlayIsBuiltAboveOtherCanvasesWithTheProjectColours) {
    // Loaded first, so that the project's colours exist when Handler() builds the overlay.
    ASSERT_EQ(LoadShippedAsset("data/ProjectSetting.json"), 0);
    DummyHandler& handler = Handler();
    EXPECT_EQ(initialized_, 1);
    EXPECT_TRUE(handler.IsInitialized() && handler.HasInterstitialLoaded() && handler.HasRewardedLoaded());
    DummyAdController* controller = handler.Controller();
    engine::GameObject* root = controller->gameObject();
    EXPECT_EQ(root->Name(), "[ADS DUMMY CANVAS]");
    EXPECT_EQ(root->GetComponent<engine::Canvas>()->sortingOrder, 9999);
    // The overlay belongs to the persistent scene, not to the active one.
    EXPECT_EQ(root->GetScene(), &Engine().PersistentScene());
    // Set-up alone shows nothing; each panel stays hidden until its own show call.
    for (engine::GameObject* panel :
         {controller->BannerObject(), controller->InterstitialObject(), controller->RewardedVideoObject()})
        EXPECT_FALSE(panel->ActiveSelf()) << panel->Name();
    const ProjectSetting* project = ProjectSetting::Instance();
    EXPECT_EQ(controller->InterstitialObject()->GetComponent<engine::Image>()->color, project->adDummyBackgroundColor);
    EXPECT_EQ(controller->BannerObject()->GetComponent<engine::Image>()->color, project->adDummyMainColor);
    // A second set-up keeps its overlay.
    handler.Initialize(engine::AssetDatabase::Load<AdSettings>("AdsSettings"), nullptr);
    EXPECT_EQ(handler.Controller(), controller);
}

// No ProjectSetting asset is loaded here, so the overlay has to fall back on colours of its own.
TEST_F(DummyAdProviderTest, WithoutProjectSettingsTheBuiltInColoursServe) {
    DummyAdController* controller = Handler().Controller();
    EXPECT_EQ(controller->InterstitialObject()->GetComponent<engine::Image>()->color,
              engine::Color(0.211f, 0.211f, 0.321f, 1.0f));
    EXPECT_EQ(controller->BannerObject()->GetComponent<engine::Image>()->color,
              engine::Color(0.207f, 0.305f, 0.717f, 1.0f));
}

TEST_F(DummyAdProviderTest, TapsOnTheButtonsAreTheResult) {
    DummyHandler& handler = Handler();
    // Screen positions of the buttons on a 1080 by 1920 screen: centre (0, 0), "CLOSE" of the interstitial at
    // (0, -100), that of the rewarded panel at (0, -250).
    struct Case {
        bool rewarded;
        engine::Vector2 tap;
        bool expected;
    };
    // The centre of the screen is (540, 960), so an offset of -100 gives y 860 and -250 gives 710.
    // Closing an interstitial counts as success, while closing a rewarded ad without taking the
    // reward answers false.
    for (Case c : {Case{false, {540, 860}, true}, Case{true, {540, 960}, true}, Case{true, {540, 710}, false}}) {
        // The callback points back at this object, so each show must be answered before the pass
        // ends.
        Answers answers;
        int opened = 0;
        if (c.rewarded) handler.ShowRewarded(answers.Callback(), [&] { ++opened; });
        else handler.ShowInterstitial(answers.Callback(), [&] { ++opened; });
        // No frame has run since the show, so the opened callback is called within the show call
        // itself.
        EXPECT_EQ(opened, 1);
        WaitPastOpeningGuard();
        Tap({540, 1500});  // the panel itself takes the touch: nothing happens
        EXPECT_TRUE(answers.values.empty());
        Tap(c.tap);
        EXPECT_EQ(answers.values, std::vector<bool>{c.expected});
        EXPECT_FALSE(handler.Controller()->InterstitialObject()->ActiveSelf());
        EXPECT_FALSE(handler.Controller()->RewardedVideoObject()->ActiveSelf());
    }
}

TEST_F(DummyAdProviderTest, AShowBeforeAPressAnswersTheEarlierCallerFalse) {
    DummyHandler& handler = Handler();
    Answers first, second;
    handler.ShowInterstitial(first.Callback());
    handler.ShowInterstitial(second.Callback());
    // The replaced caller is answered during the second show, before any button is pressed.
    EXPECT_EQ(first.values, std::vector<bool>{false});
    WaitPastOpeningGuard();
    FindButton(handler.Controller()->InterstitialObject(), "CLOSE")->Press();
    // Still a single value: the press goes to the second caller alone and does not answer the
    // first again.
    EXPECT_EQ(first.values, std::vector<bool>{false});
    EXPECT_EQ(second.values, std::vector<bool>{true});
}

// A double tap on whatever opened the ad: its second tap lands on a button of the panel just opened and is
// not taken, so the player sees the ad and can still earn the reward.
TEST_F(DummyAdProviderTest, ATapRightAfterTheAdOpensNeverClosesIt) {
    DummyHandler& handler = Handler();
    for (bool rewarded : {true, false}) {
        SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
        Answers answers;
        engine::GameObject* panel = rewarded ? handler.Controller()->RewardedVideoObject() : handler.Controller()->InterstitialObject();
        // For the rewarded panel this is CLOSE at y 710, not GET REWARD. An early tap that got
        // through would therefore hide the panel and answer false.
        const engine::Vector2 button = rewarded ? engine::Vector2{540, 960 - 250} : engine::Vector2{540, 960 - 100};
        if (rewarded) handler.ShowRewarded(answers.Callback());
        else handler.ShowInterstitial(answers.Callback());
        Tap(button);  // 2 frames after it opened
        RunFor(0.25);
        Tap(button);  // still within the guard
        EXPECT_TRUE(panel->ActiveSelf());
        EXPECT_TRUE(answers.values.empty());
        // Waits the whole guard again from here, whatever part of it the earlier taps and the 0.25
        // seconds used up.
        WaitPastOpeningGuard();
        // Both buttons answer true, so one expectation serves both passes.
        Tap(rewarded ? engine::Vector2{540, 960} : button);  // GET REWARD, or the interstitial's CLOSE
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_EQ(answers.values, std::vector<bool>{true});
    }
}

TEST_F(DummyAdProviderTest, WithoutAnOverlayShowsFailWithAnError) {
    // A local handler without Initialize has no controller, unlike the one Handler() returns.
    DummyHandler handler;  // never initialised
    Answers answers;
    // Hiding with no overlay is harmless and logs no error; showing is what counts as a failure.
    handler.HideBanner();
    EXPECT_EQ(Log().Count(engine::LogLevel::Error), 0);
    handler.ShowBanner();
    handler.ShowInterstitial(answers.Callback());
    handler.ShowRewarded(answers.Callback());
    EXPECT_EQ(answers.values, (std::vector<bool>{false, false}));
    // One error for each of the three shows. The banner has no callback, so the log is the only
    // sign that it failed.
    EXPECT_EQ(Log().CountContaining("[AdsManager] Dummy Controller is missing!"), 3);
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
