// The shipped game with its shipped ad settings, run headless on the game's own modules, content and
// scenes, with pointer events fed from a replay script as --replay feeds them: the boot passes through the
// loading scene once, the banner shows, and the test interstitial and rewarded panels are closed by taps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameModules.h"
#include "GameRun.h"
#include "GameSetting.h"
#include "Monetization/Core/AdsManager.h"
#include "Monetization/Providers/Dummy/DummyHandler.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Replay.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AdsSdk.h"
#include "engine/platform/Device.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

using Velmor::Quenderholt::Monetization::AdsManager;
using Velmor::Quenderholt::Monetization::DummyHandler;

namespace {

// Taps on a 540 by 960 window: the canvas scales the 1080 by 1920 layout by one half, so the rewarded
// panel's "GET REWARD" (centre) is at (270, 480) and the interstitial's "CLOSE" (100 below) at (270, 430).
constexpr const char* kReplay =
    "# close the test interstitial, then take the test reward\n"
    "9.00 press 270 430\n"
    "9.05 release 270 430\n"
    "10.00 press 270 480\n"
    "10.05 release 270 480\n";

class AdsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.SetRoute("/generate_204", {204, "", "", false});
        engine::MobileAds::Reset();
    }
    void TearDown() override {
        engine_.reset();
        engine::AssetDatabase::Clear();
        engine::MobileAds::Reset();
        engine::Device::Reset();
    }

    // The game's start-up, as main() does it for a reproducible --replay run.
    void StartGame() {
        std::vector<engine::ReplayEvent> events;
        std::string error;
        ASSERT_TRUE(engine::ReplayModule::ParseText(kReplay, events, error)) << error;
        engine::EngineOptions options;
        options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        options.fixedFrameTime = 1.0 / 60.0;
        options.seed = 7;
        options.seedSet = true;
        engine_ = std::make_unique<engine::Engine>(std::move(options));

        ASSERT_NE(Velmor::Quenderholt::e2e::AddGameModules(*engine_, dataFolder_.Path(), 540, 960, error), nullptr) << error;
        engine_->AddModule(std::make_unique<engine::ReplayModule>(std::move(events)));
        ASSERT_EQ(Velmor::Quenderholt::e2e::LoadShippedContent(server_.Url("/generate_204")), 0);
        engine_->Start(0);
    }
    void RunUntil(double seconds) {
        while (engine::Time::unscaledTime() < seconds - 1e-6) engine_->Frame();
    }

    testing_support::TempFolder dataFolder_;
    testing_support::LocalHttpServer server_;
    std::unique_ptr<engine::Engine> engine_;
    engine::LogCapture log_;
};

TEST_F(AdsRunTest, TestAdPanelsAreShownAndClosedByReplayedTaps) {
    StartGame();
    RunUntil(4.0);  // past the loading scene (at least 0.25 + 2.5 + 0.2 s)
    ASSERT_EQ(engine::SceneManager::GetActiveScene().Name(), "Game");
    AdsManager* ads = AdsManager::Instance();
    ASSERT_NE(ads, nullptr);
    // One ads manager, brought up by the loading scene: the game scene did not send the game back.
    EXPECT_EQ(log_.CountContaining("[AdsManager] Rewarded (Dummy) Ready."), 1);
    EXPECT_FALSE(log_.Contains("[SceneBootstrapper]"));
    EXPECT_FALSE(log_.Contains("connection lost"));

    // What the screens ask for: the banner at the start of play, an interstitial, a rewarded continue.
    ads->ShowBanner();
    auto* banner = dynamic_cast<DummyHandler*>(ads->BannerProvider());
    auto* interstitial = dynamic_cast<DummyHandler*>(ads->InterstitialProvider());
    auto* rewarded = dynamic_cast<DummyHandler*>(ads->RewardedProvider());
    ASSERT_TRUE(banner && interstitial && rewarded);
    std::vector<bool> results;
    ads->ShowInterstitial([&](bool shown) { results.push_back(shown); });
    engine_->Frame();
    EXPECT_TRUE(banner->Controller()->BannerObject()->ActiveInHierarchy());
    EXPECT_TRUE(interstitial->Controller()->InterstitialObject()->ActiveInHierarchy());

    RunUntil(8.9);  // on screen past the 4 s time-out: still waiting for the player
    EXPECT_TRUE(results.empty());
    RunUntil(9.5);  // its CLOSE was tapped
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(interstitial->Controller()->InterstitialObject()->ActiveInHierarchy());

    ads->ShowRewarded([&](bool earned) { results.push_back(earned); });
    RunUntil(10.5);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    EXPECT_FALSE(rewarded->Controller()->RewardedVideoObject()->ActiveInHierarchy());
    EXPECT_TRUE(banner->Controller()->BannerObject()->ActiveInHierarchy());
}

// The executable itself: the shipped loading scene brings the ads manager up once, with the shipped
// settings' test provider for every role, and the game scene does not send the game back.
TEST_F(AdsRunTest, TheShippedGameStartsItsAdsOnceThroughTheLoadingScene) {
    testing_support::RunResult run = testing_support::RunGame(
        "--headless --frames 240 --seed 7 --ping-url " + server_.Url("/generate_204") + " --data-dir '" +
        dataFolder_.Path().string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* role : {"Banner", "Interstitial", "Rewarded"}) {
        const std::string line = std::string("[AdsManager] ") + role + " (Dummy) Ready.";
        size_t first = run.output.find(line);
        EXPECT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(line, first + 1), std::string::npos) << run.output;
    }
    EXPECT_EQ(run.output.find("[SceneBootstrapper]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[AdSettings]"), std::string::npos) << run.output;
}

}  // namespace
