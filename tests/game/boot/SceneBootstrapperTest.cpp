// The game scene's cold-start check and the loading scene's hand-over: a game scene opened directly goes
// through the loading scene once, never in a loop, and a loading time of 0 completes at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameInitializer.h"
#include "Monetization/Core/AdsManager.h"
#include "SceneBootstrapper.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "support/EngineFixture.h"
#include "support/GameTestHooks.h"

using namespace Velmor::Quenderholt;

namespace {

// The AdsManager of the loading scene refers to this asset by its name, AdsSettings, so the two
// must stay the same.
constexpr const char* kAdsSettings = R"({"type": "AdSettings", "name": "AdsSettings", "adsEnabled": false})";
constexpr const char* kGameScene = R"({"type": "Scene", "name": "Game", "buildIndex": 1, "objects": [
    {"name": "SceneBootstrapper", "components": [{"type": "SceneBootstrapper"}]}, {"name": "Level"}]})";

// Puts the scene together as text: three complete objects, then the ads manager with its own
// leading comma if it is wanted, then the closing brackets. The default of 0.5 s keeps the tests
// short. The bar and the status are found through the ids "#fill" and "#status".
std::string LoadingScene(bool withAdsManager, float minimumLoadingTime = 0.5f) {
    std::string objects = R"({"name": "Boot", "components": [{"type": "GameInitializer", "loadingBarFill": "#fill",
        "statusText": "#status", "minimumLoadingTime": )" + std::to_string(minimumLoadingTime) + R"(}]},
        {"name": "Fill", "id": "fill", "components": [{"type": "Image", "fillAmount": 0}]},
        {"name": "Status", "id": "status", "components": [{"type": "Text"}]})";
    if (withAdsManager) objects += R"(, {"name": "AdsManager", "components": [{"type": "AdsManager", "settings": "AdsSettings"}]})";
    return R"({"type": "Scene", "name": "Loading", "buildIndex": 0, "objects": [)" + objects + "]}";
}

class SceneBootstrapperTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        // Both backends are replaced before the engine starts, so that services starting with it
        // already find the scripted ones.
        engine::Http::SetBackend(std::make_unique<engine::ScriptedHttpBackend>());
        engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());
        // Runs before the engine starts and again after it stops, so that a redirect made in one
        // test cannot count in the next.
        GameTestHooks::ResetSceneBootstrapper();
        EngineFixture::SetUp();
        // Each load adds the scene's name and a space, so loads_ is the ordered history of the
        // run. "Game Loading Game " means three loads, and a further redirect would lengthen it.
        loadedToken_ = engine::SceneManager::sceneLoaded().Subscribe(
            [this](engine::Scene& scene) { loads_ += scene.Name() + " "; });
    }
    void TearDown() override {
        // The callback holds a pointer to this fixture, so it is removed before anything else is
        // taken down.
        engine::SceneManager::sceneLoaded().Unsubscribe(loadedToken_);
        EngineFixture::TearDown();
        engine::Http::SetBackend(nullptr);
        engine::Network::SetBackend(nullptr);
        GameTestHooks::ResetSceneBootstrapper();
    }
    // The settings go in before the scenes that depend on them. A failed ASSERT here leaves only
    // this helper; the calling test still runs on.
    void LoadScenes(const std::string& loading, const char* extra = nullptr) {
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kAdsSettings, "data/AdsSettings.json"), 0);
        if (extra) ASSERT_EQ(engine::AssetDatabase::LoadJson(extra, "data/ProjectSetting.json"), 0);
        ASSERT_EQ(engine::AssetDatabase::LoadJson(loading, "scenes/Boot.json"), 0);
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kGameScene, "scenes/Game.json"), 0);
    }
    std::string ActiveScene() const { return engine::SceneManager::GetActiveScene().Name(); }

    engine::LogCapture log_;
    std::string loads_;
    engine::EventToken loadedToken_ = 0;
};

TEST_F(SceneBootstrapperTest, AGameSceneOpenedDirectlyGoesThroughTheLoadingSceneOnce) {
    LoadScenes(LoadingScene(true));
    // Build index 1 is the game scene, so this is the start that skips the loading scene.
    Engine().Start(1);
    Frames(1);
    EXPECT_EQ(ActiveScene(), "Loading");
    // Long enough for the whole boot: 0.25 s of first wait, the 0.5 s minimum and the short
    // hand-over.
    RunFor(2.0);
    EXPECT_EQ(ActiveScene(), "Game");
    EXPECT_NE(Monetization::AdsManager::Instance(), nullptr);
    // Stays in the game scene for a while, so that a second redirect would have time to show in
    // loads_.
    RunFor(2.0);
    EXPECT_EQ(loads_, "Game Loading Game ");
    EXPECT_FALSE(log_.Contains("[SceneBootstrapper]"));
}

TEST_F(SceneBootstrapperTest, WithTheStartUpRedirectSwitchedOffTheGameScenePlays) {
    // The extra asset turns autoLoadInitializer off; the scenes are the same as in the redirect
    // test, so only the setting can change the outcome.
    LoadScenes(LoadingScene(true),
               R"({"type": "ProjectSetting", "name": "ProjectSetting", "autoLoadInitializer": false})");
    Engine().Start(1);
    RunFor(1.0);
    EXPECT_EQ(ActiveScene(), "Game");
    EXPECT_EQ(loads_, "Game ");
}

// A loading scene that cannot bring the ads manager up must not send the game round in circles.
TEST_F(SceneBootstrapperTest, WithoutAnAdsManagerTheGameIsRedirectedAtMostOnce) {
    LoadScenes(LoadingScene(false));
    Engine().Start(1);
    // One pass through the loading scene takes about a second, so a game going round in circles
    // would add several more names in this time.
    RunFor(4.0);
    EXPECT_EQ(ActiveScene(), "Game");
    EXPECT_EQ(loads_, "Game Loading Game ");
    EXPECT_EQ(log_.CountContaining("[SceneBootstrapper] The loading scene did not bring up the AdsManager"), 1);
}

TEST_F(SceneBootstrapperTest, ANormalStartNeverRedirects) {
    LoadScenes(LoadingScene(true));
    Engine().Start(0);
    RunFor(3.0);
    EXPECT_EQ(ActiveScene(), "Game");
    EXPECT_EQ(loads_, "Loading Game ");
}

TEST_F(SceneBootstrapperTest, ALoadingTimeOfZeroOrLessCompletesAtOnce) {
    for (float minimum : {0.0f, -1.0f}) {
        SCOPED_TRACE(minimum);
        // The test framework has already called SetUp once and calls TearDown once at the end, so
        // tearing down first keeps the calls paired and gives each minimum a fresh engine.
        TearDown();
        SetUp();
        LoadScenes(LoadingScene(true, minimum));
        Engine().Start(0);
        RunFor(0.3);  // past the first scaled wait of 0.25 s
        auto* text = engine::FindObjectOfType<engine::Text>();
        auto* bar = engine::FindObjectOfType<engine::Image>();
        ASSERT_TRUE(text && bar);
        EXPECT_EQ(text->text, "Ready!");
        // A progress of elapsed time divided by a minimum of 0 could be infinite or not a number,
        // which is why this is checked apart from the value.
        EXPECT_TRUE(std::isfinite(bar->fillAmount));
        EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
        // The status and the bar are read while the loading scene is still active; the hand-over
        // needs this further wait.
        RunFor(0.3);
        EXPECT_EQ(ActiveScene(), "Game");
    }
}

}  // namespace
