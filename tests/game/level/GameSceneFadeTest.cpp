// The shipped game scene fades every level change: Next and Restart cover the screen, rebuild the level
// behind the opaque panel and reveal it again, on real time.
#include <gtest/gtest.h>

#include <memory>

#include "GameSetting.h"
#include "LevelBuilder.h"
#include "LevelManager.h"
#include "ProjectSetting.h"
#include "SaveController.h"
#include "UI/UIFade.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "support/EngineFixture.h"
#include "support/OfflinePlatform.h"

namespace Velmor::Quenderholt {
namespace {

class GameSceneFade : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        InstallOfflinePlatform();
        EngineFixture::SetUp();
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        // Nobody answers the internet check here; the fade is what is under test, not the offline freeze.
        for (GameSetting* settings : engine::AssetDatabase::FindAll<GameSetting>()) settings->requireNetworkToPlay = false;
        // The game scene is opened directly: without the start-up redirect it stays, as in the editor.
        for (ProjectSetting* project : engine::AssetDatabase::FindAll<ProjectSetting>()) project->autoLoadInitializer = false;
        Engine().Start(1);
        Frames(2);
        manager_ = LevelManager::Instance();
        fade_ = UIFade::Instance();
        ASSERT_NE(manager_, nullptr);
        ASSERT_NE(fade_, nullptr) << "the game scene has no screen fade";
        ASSERT_TRUE(fade_->Fade_Panel);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        RemoveOfflinePlatform();
    }

    float Alpha() const { return fade_->Fade_Panel->color.a; }
    bool PanelShown() const { return fade_->Fade_Panel->gameObject()->ActiveInHierarchy(); }
    // A piece of the level standing now; it is gone once the level has been rebuilt.
    engine::Ref<engine::GameObject> APiece() const {
        engine::Transform* builder = manager_->levelBuilder->transform();
        return builder->ChildCount() > 0 ? builder->GetChild(0)->gameObject() : nullptr;
    }

    // Drives one level change through the fade and checks each stage against what the player sees.
    void ExpectFadedChange(void (LevelManager::*change)(), int expectedLevel) {
        const int before = manager_->CurrentLevelIndex();
        engine::Ref<engine::GameObject> piece = APiece();
        ASSERT_TRUE(piece);
        EXPECT_FALSE(PanelShown());

        (manager_->*change)();
        RunFor(0.15);  // covering: the old level still stands behind a half-opaque panel
        EXPECT_TRUE(PanelShown());
        EXPECT_GT(Alpha(), 0.2f);
        EXPECT_LT(Alpha(), 0.8f);
        EXPECT_EQ(manager_->CurrentLevelIndex(), before);
        EXPECT_TRUE(piece);

        RunFor(0.25);  // covered: the level was rebuilt behind it and the reveal has begun
        EXPECT_EQ(manager_->CurrentLevelIndex(), expectedLevel);
        EXPECT_FALSE(piece);
        EXPECT_TRUE(APiece());
        EXPECT_TRUE(PanelShown());
        EXPECT_GT(Alpha(), 0.5f);

        RunFor(0.4);  // revealed
        EXPECT_FLOAT_EQ(Alpha(), 0.0f);
        EXPECT_FALSE(PanelShown());
    }

    LevelManager* manager_ = nullptr;
    UIFade* fade_ = nullptr;
};

TEST_F(GameSceneFade, NextAndRestartGoThroughTheFade) {
    ASSERT_EQ(manager_->CurrentLevelIndex(), 0);
    {
        SCOPED_TRACE("Next");
        ExpectFadedChange(&LevelManager::NextLevel, 1);
    }
    {
        SCOPED_TRACE("Restart");
        ExpectFadedChange(&LevelManager::RestartLevel, 1);
    }
}

TEST_F(GameSceneFade, TheFadeRunsWhileGameplayIsFrozen) {
    engine::Time::setTimeScale(0.0f);
    ExpectFadedChange(&LevelManager::RestartLevel, 0);
    engine::Time::setTimeScale(1.0f);
}

}  // namespace
}  // namespace Velmor::Quenderholt
