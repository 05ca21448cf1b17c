// The screens' own arithmetic and timing on a bare engine: the coin counter's ticks and its payout reaching
// the store whatever the display does, the tutorial hand's tracks, the press animation's phases, and panels
// fading and scaling in and out.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "SaveController.h"
#include "UI/UICoins.h"
#include "UI/UIHelper.h"
#include "UI/UIManager.h"
#include "UI/UISettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

// Drives the coin bar, tutorial hand, button press, panel animations and settings panel through
// their public calls, advances frames, and checks the state between the steps. Many checks come
// straight after a call, before any frame has run, to separate what must happen at once from what
// may take time. Save data and the time scale are static and outlive a test, so the setup and
// teardown here put them back around each one.
class UIPanels : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        EngineFixture::SetUp();
        Engine().Start(-1);
    }
    // The base teardown runs first, then the save controller is reset while the in-memory
    // preferences are still installed, and only then is that backend released. The time scale goes
    // back to 1 because several tests leave it at 0.
    void TearDown() override {
        EngineFixture::TearDown();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
        engine::Time::setTimeScale(1.0f);
    }
    // With withLabels false both label pointers stay unset, which is the case where there is
    // nothing to animate. The labels are assigned after the component is added, so tests that
    // watch the count run a frame before starting it.
    UICoins* MakeCoins(bool withLabels) {
        engine::GameObject* bar = engine::CreateUIObject("Coins");
        auto* coins = bar->AddComponent<UICoins>();
        if (withLabels) {
            coins->coinsText = engine::CreateUIObject("Text", bar->transform())->AddComponent<engine::Text>();
            coins->addedCoinsText = engine::CreateUIObject("Added", bar->transform())->AddComponent<engine::Text>();
        }
        return coins;
    }
};

TEST_F(UIPanels, CoinTicksFitTheAnimationTime) {
    // The expected values follow a 0.7 s budget with the delay held between 0.03 and 0.08 s. For 5
    // coins 0.7 / 5 = 0.14, capped to 0.08; for 23 it is about 0.0304, still one coin per tick;
    // for 24 it would be 0.029, so the step grows to 2. Larger amounts fit in 23 ticks: 1000 / 23
    // rounds up to 44.
    struct Case {
        int amount;
        int coinsPerTick;
        float delay;
    } cases[] = {{5, 1, 0.08f}, {10, 1, 0.07f}, {23, 1, 0.7f / 23}, {24, 2, 0.03f}, {30, 2, 0.03f}, {100, 5, 0.03f}, {1000, 44, 0.03f}};
    UICoins coins;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const UICoins::TickPlan plan = coins.PlanTicks(c.amount);
        EXPECT_EQ(plan.coinsPerTick, c.coinsPerTick);
        EXPECT_NEAR(plan.delay, c.delay, 1e-5f);
    }
}

TEST_F(UIPanels, ATransferStoresAtOnceAndCountsUpOnRealTime) {
    SaveController::SetPlayerCoins(100);
    UICoins* coins = MakeCoins(true);
    Frames(1);
    int completed = 0;
    engine::Time::setTimeScale(0.0f);  // paused game: the count still runs
    coins->AnimateCoinTransfer(30, [&] { ++completed; });
    // No frame has run since the call, so the full 130 must already be stored while the label has
    // yet to count up.
    EXPECT_EQ(SaveController::PlayerCoins(0), 130);
    EXPECT_EQ(coins->addedCoinsText->text, "+30");
    RunFor(1.0);  // 0.65 s of counting, each wait ending on a whole frame
    EXPECT_EQ(coins->coinsText->text, "130");
    EXPECT_FALSE(coins->addedCoinsText->gameObject()->ActiveSelf());
    EXPECT_EQ(completed, 1);
}

TEST_F(UIPanels, APayoutReachesTheStoreWithoutLabelsOrWhenTheBarIsHiddenMidCount) {
    SaveController::SetPlayerCoins(50);
    UICoins* bare = MakeCoins(false);
    int completed = 0;
    bare->AnimateCoinTransfer(7, [&] { ++completed; });
    EXPECT_EQ(SaveController::PlayerCoins(0), 57);
    // With no labels there is no count to wait for, so the callback has to run inside the call
    // itself.
    EXPECT_EQ(completed, 1);

    UICoins* coins = MakeCoins(true);
    Frames(1);
    coins->AnimateCoinTransfer(100, [&] { ++completed; });
    Frames(3);
    // Three frames are too few to count 100 coins, so this interrupts the count. The store already
    // holds 57 + 100 = 157, and deactivating must bring the label to that number without another
    // frame.
    coins->gameObject()->SetActive(false);
    EXPECT_EQ(SaveController::PlayerCoins(0), 157);
    EXPECT_EQ(coins->coinsText->text, "157") << "the shown number follows the store when the count is cut short";
}

TEST_F(UIPanels, TheBalanceNeverOverflowsOrGoesNegative) {
    // A plain int sum here would overflow, which is undefined behaviour, so the result must stop
    // at INT_MAX. In the next case 3 - 10 = -7 becomes 0.
    EXPECT_EQ(UICoins::AddClamped(INT_MAX - 5, 100), INT_MAX);
    EXPECT_EQ(UICoins::AddClamped(3, -10), 0);
    EXPECT_EQ(UICoins::AddClamped(3, 4), 7);
}

TEST_F(UIPanels, TheHandFollowsItsTrackFromKeyframeToKeyframe) {
    engine::GameObject* root = engine::CreateUIObject("Helper");
    // Kept inactive until the hand and dots are assigned, so the helper is first shown with its
    // references in place.
    root->SetActive(false);
    auto* helper = root->AddComponent<UIHelper>();
    helper->helperHand = static_cast<engine::RectTransform*>(engine::CreateUIObject("Hand", root->transform())->transform());
    helper->helperDots01 = engine::CreateUIObject("Dots", root->transform())->AddComponent<engine::Image>();
    helper->ShowHelper();
    // Showing must place the hand on its first keyframe immediately, otherwise it would appear for
    // a frame wherever it was last left.
    EXPECT_EQ(helper->helperHand->anchoredPosition(), engine::Vector2(-30, 553));
    EXPECT_LT(helper->GroupAlpha(), 0.1f);
    RunFor(0.2);
    Frames(1);
    EXPECT_FLOAT_EQ(helper->GroupAlpha(), 1.0f);
    RunFor(0.6);  // halfway along the horizontal track
    // About 0.8 s plus one frame has passed since showing, and frames rarely land exactly on the
    // midpoint, hence the tolerances.
    EXPECT_NEAR(helper->helperHand->anchoredPosition().x, 35.0f, 4.0f);
    EXPECT_NEAR(helper->helperDots01->fillAmount, 0.55f, 0.03f);
    helper->HideHelper();
    helper->ShowHelper();  // starts over
    EXPECT_EQ(helper->helperHand->anchoredPosition(), engine::Vector2(-30, 553));
    EXPECT_FLOAT_EQ(helper->helperDots01->fillAmount, 0.0f);
}

TEST_F(UIPanels, APressShrinksAndRestoresTheControlBeforeItsCallback) {
    engine::GameObject* managerObject = engine::CreateUIObject("UI");
    UIManager* ui = managerObject->AddComponent<UIManager>();
    ASSERT_EQ(UIManager::Instance(), ui);
    engine::GameObject* second = engine::CreateUIObject("UI copy");
    second->AddComponent<UIManager>();
    // Gives the duplicate manager a frame to go away; the first one must remain the instance
    // throughout.
    Frames(1);
    EXPECT_EQ(UIManager::Instance(), ui) << "a second manager leaves";

    engine::Transform* button = engine::CreateUIObject("Button")->transform();
    int called = 0;
    ui->TriggerButtonAnimation(button, [&] { ++called; });
    // The second press carries no callback and must not discard the first one's. It must not take
    // a partly shrunken scale as the size to return to either, or repeated presses would leave the
    // button smaller.
    ui->TriggerButtonAnimation(button, nullptr);  // pressed again mid-press
    Frames(3);
    EXPECT_LT(button->LocalScale().x, 1.0f);
    EXPECT_EQ(called, 0);
    Frames(8);
    EXPECT_EQ(called, 1);
    EXPECT_FLOAT_EQ(button->LocalScale().x, 1.0f) << "overlapping presses keep the scale from before the first";
}

TEST_F(UIPanels, PanelsFadeAndScaleInAndOutOnRealTimeWhateverTheTimeScale) {
    UIManager* ui = engine::CreateUIObject("UI")->AddComponent<UIManager>();
    engine::GameObject* panel = engine::CreateUIObject("Panel");
    panel->SetActive(false);
    Frames(1);
    engine::Time::setTimeScale(0.0f);  // a frozen game still animates its screens

    ui->ShowAnimatedPanel(panel);
    EXPECT_TRUE(panel->ActiveSelf());
    Frames(3);
    const auto* group = panel->GetComponent<engine::CanvasGroup>();
    // The test never adds a CanvasGroup itself, so this stops it before a null pointer is read
    // below.
    ASSERT_NE(group, nullptr);
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_LT(group->alpha, 1.0f);
    EXPECT_GT(panel->transform()->LocalScale().x, UIManager::ShowStartScale);
    EXPECT_LT(panel->transform()->LocalScale().x, 1.0f);
    // The extra 0.05 s lets the frame that passes the end of the animation run, so the final
    // values can be compared exactly.
    RunFor(UIManager::ShowDuration + 0.05);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_FLOAT_EQ(panel->transform()->LocalScale().x, 1.0f);

    ui->HideAnimatedPanel(panel);
    Frames(3);
    // The panel has to stay active during the fade, since deactivating it at once would hide the
    // animation.
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_LT(group->alpha, 1.0f);
    EXPECT_LT(panel->transform()->LocalScale().x, 1.0f);
    EXPECT_GT(panel->transform()->LocalScale().x, UIManager::HideEndScale);
    RunFor(UIManager::HideDuration + 0.05);
    EXPECT_FALSE(panel->ActiveSelf()) << "closed once faded out";
}

TEST_F(UIPanels, TheSettingsPanelHoldsTheRunWhileItIsOpen) {
    engine::GameObject* panel = engine::CreateUIObject("Settings");
    // Inactive before UISettings is added, so adding the component alone must not stop time; the
    // check after the first frame confirms the scale is still 1.
    panel->SetActive(false);
    panel->AddComponent<UISettings>();
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    panel->SetActive(true);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    engine::Time::setTimeScale(1.0f);  // the network monitor resuming while the panel is open
    // Opening and closing change the scale at once, but an outside change is only corrected when
    // the open panel gets a frame.
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f) << "still held";
    panel->SetActive(false);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f) << "released when closed";
}

}  // namespace
}  // namespace Velmor::Quenderholt
