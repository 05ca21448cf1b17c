/*
 * Runs the panel shown after a won level and pays out coins collected on a gold rail level.
 * Enabling the panel runs the setup, which picks one of two layouts: a payout with a claim button
 * and a delayed decline button, or the plain next and trains buttons. Either payout button goes
 * through TakeChoice, then TriggerCoinTransfer, and OnTransferComplete swaps in the plain buttons.
 * The flags choiceTaken_, transferDone_ and leaving_ guard these steps against a second press or a
 * late callback, so they must be reset together in the setup.
 */
#include "UI/UIWin.h"

#include <climits>
#include <fmt/format.h>

#include "HapticManager.h"
#include "LevelBuilder.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "Monetization/Core/AdsManager.h"
#include "TrainController.h"
#include "UI/UICoins.h"
#include "UI/UIAnimations.h"
#include "UI/UIStation.h"
#include "engine/core/Random.h"
#include "engine/ui/RectTransform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIWin);

using Monetization::AdsManager;

namespace {

// A widget reference left empty is skipped, so one unassigned button does not stop the rest of a
// layout switch.
void SetActive(const engine::Component* widget, bool active) {
    if (widget) widget->gameObject()->SetActive(active);
}

}  // namespace

void UIWin::Fields(engine::FieldVisitor& v) {
    v("trainsButton", trainsButton);
    v("nextButton", nextButton);
    v("claimButton", claimButton);
    v("noThanksButton", noThanksButton);
    v("collectedCoinsText", collectedCoinsText);
    v("banner", banner);
    v("Level_Text", Level_Text);
}

// Listeners are added here and not in SetupWinScreen, which runs again on every enable and would
// stack a second copy of each.
void UIWin::Start() {
    if (nextButton) nextButton->onClick.AddListener([this] { OnNextLevelClicked(); });
    if (noThanksButton) noThanksButton->onClick.AddListener([this] { OnNoThanksClicked(); });
    if (claimButton) claimButton->onClick.AddListener([this] { OnClaimClicked(); });
    if (trainsButton) trainsButton->onClick.AddListener([this] { OnTrainsClicked(); });
}

void UIWin::OnEnable() { SetupWinScreen(); }

// Starts with the payout closed (transferDone_ true), so TakeChoice refuses presses until the gold
// rail branch below opens it.
void UIWin::SetupWinScreen() {
    coinsToTransfer = 0;
    choiceTaken_ = false;
    transferDone_ = true;
    leaving_ = false;

    LevelBuilder* builder = engine::FindObjectOfType<LevelBuilder>(false);
    const bool isGoldRail = builder && builder->levelDataToBuild && builder->levelDataToBuild->isGoldRailLevel;
    LevelManager* levels = LevelManager::Instance();
    if (Level_Text && levels) {
        // Padded to two digits: level 7 reads "LEVEL 07", level 123 reads "LEVEL 123".
        Level_Text->text = isGoldRail ? std::string("Gold Rail") : fmt::format("LEVEL {:02d}", levels->DisplayLevelNumber());
    }
    TrainController* train = engine::FindObjectOfType<TrainController>(false);
    // Each win pays once: the same train's coins are not offered again (back from the station).
    if (train && train != paidTrain_.Get()) coinsToTransfer = std::max(train->coinsCollectedThisLevel, 0);

    // A gold rail win with nothing left to pay, whether no coins were collected or this train was
    // already paid, takes the plain layout.
    if (isGoldRail && coinsToTransfer > 0) {
        if (UICoins* coins = engine::FindObjectOfType<UICoins>(true)) coins->gameObject()->SetActive(true);
        if (collectedCoinsText) {
            collectedCoinsText->gameObject()->SetActive(true);
            ShowCollectedCoins(coinsToTransfer);
        }
        SetActive(trainsButton.Get(), false);
        SetActive(nextButton.Get(), false);
        if (claimButton) {
            claimButton->gameObject()->SetActive(true);
            claimButton->interactable = true;
        }
        // Hidden but already interactable, so the reveal only has to activate it.
        if (noThanksButton) {
            noThanksButton->gameObject()->SetActive(false);
            noThanksButton->interactable = true;
        }
        // Opens the payout; it must be set before a button press can reach TakeChoice.
        transferDone_ = false;
        *noThanksReveal_ = StartRoutine(ShowNoThanksDelay());
    } else {
        SetActive(collectedCoinsText.Get(), false);
        SetActive(claimButton.Get(), false);
        SetActive(noThanksButton.Get(), false);
        SetActive(trainsButton.Get(), true);
        SetActive(nextButton.Get(), true);
    }
}

// Waits in real time, so a time scale of zero does not hold the button back. The flag is read
// after the wait, because the choice may have been made during it.
engine::Routine UIWin::ShowNoThanksDelay() {
    co_await engine::WaitForSecondsRealtime(NoThanksDelay);
    if (!choiceTaken_) SetActive(noThanksButton.Get(), true);
}

// Returns true for just one press per payout; the callers start paying only on true. A press on
// the other button, or one after the payout has closed, gets false.
bool UIWin::TakeChoice() {
    if (choiceTaken_ || transferDone_) return false;
    choiceTaken_ = true;
    // A choice made before the reveal ends it: no second button appears while the payout runs.
    if (*noThanksReveal_) StopRoutine(*noThanksReveal_);
    *noThanksReveal_ = {};
    HapticManager::PlayLight();
    SetActive(noThanksButton.Get(), false);
    SetActive(claimButton.Get(), false);
    // The amount stays on the card while it is counted into the balance.
    // Counted as paid from here on, whatever happens to the panel before the count ends.
    paidTrain_ = engine::FindObjectOfType<TrainController>(false);
    return true;
}

// The amount and the coin icon before it are centred on the card together, whatever the number's width.
void UIWin::ShowCollectedCoins(int amount) {
    if (!collectedCoinsText) return;
    collectedCoinsText->text = std::to_string(amount);
    auto* rect = dynamic_cast<engine::RectTransform*>(collectedCoinsText->transform());
    if (!rect) return;
    float lead = 0.0f;  // how far the icon reaches out to the left of the number
    for (engine::Transform* child : rect->Children()) {
        auto* icon = dynamic_cast<engine::RectTransform*>(child);
        // Only active children anchored to the number's left edge count. The left edge of such a
        // child is its position minus size times pivot: at -30, 40 wide with pivot 0.5, it lies at
        // -50, giving a lead of 50.
        if (!icon || !child->gameObject()->ActiveSelf() || icon->anchorMin().x != 0.0f) continue;
        lead = std::max(lead, -(icon->anchoredPosition().x - icon->sizeDelta().x * icon->pivot().x));
    }
    const float width = collectedCoinsText->preferredWidth();
    rect->SetSizeDelta(engine::Vector2(width, rect->sizeDelta().y));
    // With lead 50 and width 100 the pair is 150 wide, so the number starts at 50 - 75 = -25. The
    // icon then reaches to -75 and the number to 75, centred on zero. The next line adds the
    // pivot's share of the width, giving 25 for a pivot of 0.5.
    const float left = lead - (lead + width) * 0.5f;
    rect->SetAnchoredPosition(engine::Vector2(left + width * rect->pivot().x, rect->anchoredPosition().y));
}

void UIWin::OnNoThanksClicked() {
    if (!TakeChoice()) return;
    TriggerCoinTransfer();
}

// The choice is taken before the ad starts, so neither button can begin another payout while it
// plays. Without an ads manager the multiplied amount is paid directly.
void UIWin::OnClaimClicked() {
    if (!TakeChoice()) return;
    auto tripled = [](int coins) {
        // Multiplied as long long and capped at INT_MAX, since the product could overflow an int
        // before the cap applied.
        return static_cast<int>(std::min<long long>(static_cast<long long>(coins) * RewardMultiplier, INT_MAX));
    };
    if (AdsManager* ads = AdsManager::Instance()) {
        engine::Ref<UIWin> self(this);
        // The callback holds a Ref and not this, because the panel may be gone when the ad ends.
        // An ad that was not earned still pays the plain amount.
        ads->ShowRewarded([self, tripled](bool earned) {
            UIWin* win = self.Get();
            if (!win || win->transferDone_) return;
            if (earned) win->coinsToTransfer = tripled(win->coinsToTransfer);
            win->TriggerCoinTransfer();
        });
    } else {
        coinsToTransfer = tripled(coinsToTransfer);
        TriggerCoinTransfer();
    }
}

// Expects coinsToTransfer to hold the final amount, multiplier included. Each path through here
// ends in OnTransferComplete, at once or when the count ends.
void UIWin::TriggerCoinTransfer() {
    UICoins* coins = engine::FindObjectOfType<UICoins>(true);
    if (!coins || coinsToTransfer <= 0) {
        // Nothing shows the count: the coins are still paid, once.
        if (coinsToTransfer > 0) {
            SaveController::SetPlayerCoins(
                UICoins::AddClamped(SaveController::PlayerCoins(UICoins::DefaultCoins), coinsToTransfer));
        }
        OnTransferComplete();
        return;
    }
    ShowCollectedCoins(coinsToTransfer);  // tripled by a claim
    engine::Ref<UIWin> self(this);
    const engine::RoutineHandle count = coins->StartTransfer(coinsToTransfer, [self] {
        if (UIWin* win = self.Get()) win->OnTransferComplete();
    });
    // A count cut short (its bar hidden) never calls back: the panel waits on the count itself.
    if (coins->IsRunning(count)) StartRoutine(WaitForTransfer(count));
}

engine::Routine UIWin::WaitForTransfer(engine::RoutineHandle transfer) {
    co_await transfer;
    OnTransferComplete();
}

// Can be reached twice for one payout, from the count's own callback and from WaitForTransfer; the
// flag lets only the first through.
void UIWin::OnTransferComplete() {
    if (transferDone_) return;
    transferDone_ = true;
    SetActive(claimButton.Get(), false);
    SetActive(noThanksButton.Get(), false);
    SetActive(collectedCoinsText.Get(), false);
    SetActive(trainsButton.Get(), true);
    SetActive(nextButton.Get(), true);
}

void UIWin::OnNextLevelClicked() {
    // One press leaves: a second press (or one during the fade) loads no further level.
    if (leaving_) return;
    leaving_ = true;
    const int r = engine::Random::Range(0, 100);
    AdsManager* ads = AdsManager::Instance();
    // The level change waits for the interstitial's callback, whatever result it reports. Any
    // other draw, or no ads manager, goes straight on.
    if (r < 30 && ads) {
        engine::Ref<UIWin> self(this);
        ads->ShowInterstitial([self](bool) {
            if (UIWin* win = self.Get()) win->ProceedToNextLevel();
        });
    } else {
        ProceedToNextLevel();
    }
}

void UIWin::ProceedToNextLevel() {
    auto next = [] {
        if (LevelManager* levels = LevelManager::Instance()) levels->NextLevel();
    };
    if (UIAnimations* ui = UIAnimations::Instance(); ui && nextButton) {
        // The level load is handed over as a callback, leaving its timing to the transition.
        // Without an animator or a next button it runs immediately.
        ui->TransitionWinToNextLevel(gameObject(), nextButton->transform(), next);
    } else {
        next();
    }
}

void UIWin::OnTrainsClicked() {
    if (leaving_) return;
    if (UIAnimations* ui = UIAnimations::Instance(); ui && trainsButton) {
        ui->TransitionWinToStation(gameObject(), trainsButton->transform());
        return;
    }
    // With no animator the panels are swapped directly, this one going off before the station
    // comes on.
    gameObject()->SetActive(false);
    if (UIStation* station = engine::FindObjectOfType<UIStation>(true)) station->gameObject()->SetActive(true);
}

}  // namespace Velmor::Quenderholt
