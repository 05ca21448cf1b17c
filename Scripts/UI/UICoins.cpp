/*
 * Keeps the stored balance and the number on screen apart. StartTransfer writes the store first,
 * then TransferRoutine moves only currentVisualCoins up to it, at the pace set by PlanTicks.
 * transfersRunning_ counts the running routines: the first one fixes the number to count from, and
 * hiding the bar resets the count and shows the stored balance. When nothing can be animated,
 * onComplete is called at once.
 */
#include "UI/UICoins.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "AudioManager.h"
#include "SaveController.h"
#include "engine/core/Log.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UICoins);

void UICoins::Fields(engine::FieldVisitor& v) {
    v("coinsBar", coinsBar);
    v("coinsIcon", coinsIcon);
    v("coinsText", coinsText);
    v("addedCoinsText", addedCoinsText);
    v("totalAnimationTime", totalAnimationTime);
    v("minTickSpeed", minTickSpeed);
    v("maxTickSpeed", maxTickSpeed);
    v("startDelay", startDelay);
    v("endDelay", endDelay);
}

void UICoins::Start() {
    currentVisualCoins = SaveController::PlayerCoins(DefaultCoins);
    ShowVisualCoins();
    if (addedCoinsText) addedCoinsText->gameObject()->SetActive(false);
}

// A count cut short (the bar hidden mid-count) leaves the shown number where the store already is.
void UICoins::OnDisable() {
    if (transfersRunning_ == 0) return;
    transfersRunning_ = 0;
    RefreshFromStore();
    if (addedCoinsText) addedCoinsText->gameObject()->SetActive(false);
}

void UICoins::RefreshFromStore() {
    currentVisualCoins = SaveController::PlayerCoins(DefaultCoins);
    ShowVisualCoins();
}

void UICoins::ShowVisualCoins() {
    if (coinsText) coinsText->text = std::to_string(currentVisualCoins);
}

int UICoins::AddClamped(int balance, int amount) {
    // Added in a wider type, because the sum of two ints could overflow before it is clamped.
    const long long sum = static_cast<long long>(balance) + static_cast<long long>(amount);
    return static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
}

// Fits the count into totalAnimationTime by paying several coins per tick when single ones would
// be too quick. For 100 coins, 0.7 / 100 is raised to the 0.03 minimum, which allows 23 ticks; 100
// / 23 rounds up to 5 coins a tick. minTickSpeed must not exceed maxTickSpeed, as std::clamp
// requires.
UICoins::TickPlan UICoins::PlanTicks(int amount) const {
    TickPlan plan;
    plan.delay = std::clamp(totalAnimationTime / static_cast<float>(std::max(amount, 1)), minTickSpeed, maxTickSpeed);
    // A hair of slack keeps an exact quotient (0.7 / 0.07) from landing one tick short in binary.
    const double quotient = plan.delay > 0.0f ? static_cast<double>(totalAnimationTime) / plan.delay : 1.0;
    const double ticks = std::max(std::floor(quotient + 1e-4), 1.0);
    plan.coinsPerTick = std::max(static_cast<int>(std::ceil(static_cast<double>(amount) / ticks)), 1);
    return plan;
}

void UICoins::AnimateCoinTransfer(int amount, std::function<void()> onComplete) {
    StartTransfer(amount, std::move(onComplete));
}

engine::RoutineHandle UICoins::StartTransfer(int amount, std::function<void()> onComplete) {
    // The payout reaches the store whatever the display can do: no labels, a hidden bar, a count cut short.
    const int before = SaveController::PlayerCoins(DefaultCoins);
    // A negative amount pays nothing and takes nothing away.
    SaveController::SetPlayerCoins(AddClamped(before, std::max(amount, 0)));
    // Counted up from the balance as stored, even when another screen (the station) wrote the label since.
    if (transfersRunning_ == 0) currentVisualCoins = before;
    if (!coinsText || !addedCoinsText) {
        engine::Log::Warning("[UICoins] coinsText or addedCoinsText is not assigned! Skipping animation.");
        if (onComplete) onComplete();
        return {};
    }
    if (!gameObject()->ActiveInHierarchy()) {
        RefreshFromStore();
        if (onComplete) onComplete();
        return {};
    }
    // Overlapping transfers share one shown number. From 1000, a payment of 50 and another of 30
    // begun meanwhile both add to it, and it ends at 1080.
    ++transfersRunning_;
    return StartRoutine(TransferRoutine(std::max(amount, 0), std::move(onComplete)));
}

engine::Routine UICoins::TransferRoutine(int amount, std::function<void()> onComplete) {
    int remainingToAdd = amount;
    const TickPlan plan = PlanTicks(amount);
    addedCoinsText->gameObject()->SetActive(true);
    addedCoinsText->text = "+" + std::to_string(remainingToAdd);
    co_await engine::WaitForSecondsRealtime(startDelay);
    while (remainingToAdd > 0) {
        // The last tick takes what is left: 12 coins at 5 a tick go as 5, 5 and 2.
        const int k = std::min(plan.coinsPerTick, remainingToAdd);
        remainingToAdd -= k;
        currentVisualCoins = AddClamped(currentVisualCoins, k);
        // Checked again on each tick, since the label may have gone during a wait.
        if (addedCoinsText) {
            if (remainingToAdd <= 0) {
                addedCoinsText->gameObject()->SetActive(false);
            } else {
                addedCoinsText->text = "+" + std::to_string(remainingToAdd);
            }
        }
        ShowVisualCoins();
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick01();
        co_await engine::WaitForSecondsRealtime(plan.delay);
    }
    co_await engine::WaitForSecondsRealtime(endDelay);
    // Held at zero because OnDisable may already have reset the counter.
    transfersRunning_ = std::max(transfersRunning_ - 1, 0);
    if (onComplete) onComplete();
}

}  // namespace Velmor::Quenderholt
