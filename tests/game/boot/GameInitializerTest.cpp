// The loading scene's boot: the bar follows the slower of the clock and the load, "Ready!" shows once both
// are done, and the game scene replaces the loading scene shortly after.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "GameInitializer.h"
#include "GameMessage.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"

using namespace Velmor::Quenderholt;

namespace {

constexpr const char* kLoadingScene = R"({"type": "Scene", "name": "Loading", "buildIndex": 0, "objects": [
    {"name": "Boot", "components": [{"type": "GameInitializer", "loadingBarFill": "#fill", "statusText": "#status"}]},
    {"name": "Fill", "id": "fill", "components": [{"type": "Image", "fillAmount": 0}]},
    {"name": "Status", "id": "status", "components": [{"type": "Text"}]}]})";
constexpr const char* kGameScene = R"({"type": "Scene", "name": "Game", "buildIndex": 1, "objects": [{"name": "Level"}]})";

class GameInitializerTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        // The services that start with the engine never reach the internet from a test.
        engine::Http::SetBackend(std::make_unique<engine::ScriptedHttpBackend>());
        engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());
        EngineFixture::SetUp();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        engine::Http::SetBackend(nullptr);
        engine::Network::SetBackend(nullptr);
    }
    // Starts the loading scene and runs its first frame, where the boot begins.
    void StartLoadingScene(double gameSceneLoadSeconds) {
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kLoadingScene, "scenes/Boot.json"), 0);
        ASSERT_EQ(engine::AssetDatabase::LoadJson(kGameScene, "scenes/Game.json"), 0);
        Engine().Scenes().SetSimulatedLoadTime(gameSceneLoadSeconds);
        Engine().Start(0);
        Frames(1);
    }
    engine::LogCapture log_;
    std::string Status() const {
        auto* text = engine::FindObjectOfType<engine::Text>();
        return text ? text->text : "(gone)";
    }
    float Bar() const { return engine::FindObjectOfType<engine::Image>()->fillAmount; }
    std::string ActiveScene() const { return engine::SceneManager::GetActiveScene().Name(); }
    // Seconds of clock time until the status reads `text` (or -1 within `limit`).
    double TimeUntilStatus(const std::string& text, double limit = 10.0) {
        const double start = engine::Time::realtimeSinceStartup();
        while (Status() != text) {
            if (engine::Time::realtimeSinceStartup() - start > limit) return -1.0;
            Frames(1);
        }
        return engine::Time::realtimeSinceStartup() - start;
    }
};

struct LoadCase {
    const char* name;
    double loadSeconds;
    double readyAfter;  // from the first frame: 0.25 s of scaled wait, then the slower of 2.5 s and the load
};

class GameInitializerLoads : public GameInitializerTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(GameInitializerLoads, ReadyShowsWhenTheSlowerOfClockAndLoadIsDone) {
    StartLoadingScene(GetParam().loadSeconds);
    EXPECT_EQ(Status(), "Initializing Systems...");
    const double ready = TimeUntilStatus("Ready!");
    EXPECT_NEAR(ready, GetParam().readyAfter, 0.1);
    EXPECT_FLOAT_EQ(Bar(), 1.0f);
    EXPECT_EQ(ActiveScene(), "Loading");

    RunFor(0.3);
    EXPECT_EQ(ActiveScene(), "Game");
    EXPECT_NE(engine::FindGameObject("Level"), nullptr);
    EXPECT_EQ(engine::FindObjectOfType<GameInitializer>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameInitializerLoads,
                         testing::Values(LoadCase{"FastLoadFollowsTheClock", 0.5, 0.25 + 2.5},
                                         LoadCase{"SlowLoadFollowsTheProgress", 4.0, 0.25 + 4.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameInitializerTest, TheBarShowsTheSlowerOfClockAndLoad) {
    StartLoadingScene(4.0);
    ASSERT_GT(TimeUntilStatus("Loading Environment..."), 0.0);
    RunFor(1.25);  // clock 1.25/2.5 = 0.5 of the way, load ~1.25/4 = 0.31
    EXPECT_NEAR(Bar(), 1.25f / 4.0f, 0.03f);
    RunFor(2.0);  // clock done, load ~0.81
    EXPECT_NEAR(Bar(), 3.25f / 4.0f, 0.03f);
}

TEST_F(GameInitializerTest, FrozenTimeHoldsTheScaledWaitsButNotTheLoadingLoop) {
    StartLoadingScene(0.5);
    engine::Time::setTimeScale(0.0f);
    RunFor(3.0);
    EXPECT_EQ(Status(), "Initializing Systems...");

    engine::Time::setTimeScale(1.0f);
    ASSERT_GT(TimeUntilStatus("Loading Environment..."), 0.0);
    engine::Time::setTimeScale(0.0f);  // the real-time loop goes on frozen
    EXPECT_NEAR(TimeUntilStatus("Ready!"), 2.5, 0.1);
    RunFor(2.0);
    EXPECT_EQ(ActiveScene(), "Loading");  // the last scaled wait holds the hand-over
    engine::Time::setTimeScale(1.0f);
    RunFor(0.3);
    EXPECT_EQ(ActiveScene(), "Game");
}

TEST_F(GameInitializerTest, AMissingGameSceneIsAnErrorNotAnEndlessLoad) {
    ASSERT_EQ(engine::AssetDatabase::LoadJson(kLoadingScene, "scenes/Boot.json"), 0);
    Engine().Start(0);
    RunFor(1.0);
    EXPECT_TRUE(log_.Contains("No scene with build index 1"));
    EXPECT_EQ(ActiveScene(), "Loading");
}

// The shipped loading scene without a game scene: the player reads the error on the message overlay rather
// than watching the loading screen for ever.
TEST_F(GameInitializerTest, AMissingGameSceneIsShownOnTheMessageOverlay) {
    std::ifstream file(std::string(QH_ASSETS_DIR) + "/scenes/Boot.json");
    std::stringstream boot;
    boot << file.rdbuf();
    ASSERT_EQ(engine::AssetDatabase::LoadJson(boot.str(), "scenes/Boot.json"), 0);
    Engine().Start(0);
    RunFor(1.0);

    GameMessage* message = GameMessage::Instance();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->messagePanel && message->messageText01 && message->messageText02);
    EXPECT_TRUE(message->messagePanel->ActiveInHierarchy());
    EXPECT_EQ(message->messageText01->text, "Could not load the game");
    EXPECT_NE(message->messageText02->text.find("build index 1"), std::string::npos) << message->messageText02->text;
    EXPECT_EQ(log_.CountContaining("No scene with build index 1"), 1);
}

}  // namespace
