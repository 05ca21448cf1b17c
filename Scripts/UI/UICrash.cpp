/*
 * Runs the defeat panel as two states. Enabling it shows the continue state with its countdown;
 * running out of time, or an ad without a reward, leads to the restart state. Two flags guard the
 * way out: waitingForReward_ holds from the continue press until the ad's answer, and leaving_
 * from a restart press or an earned reward. Delayed callbacks hold a Ref to the panel, since it
 * can be gone by the time an animation or ad ends.
 */
#include "UI/UICrash.h"

#include "AudioManager.h"
#include "LevelManager.h"
#include "Monetization/Core/AdsManager.h"
#include "UI/UIAnimations.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UICrash);

using Monetization::AdsManager;

namespace {

// Buttons and images are components, so the switch falls on the object they sit on; an unassigned
// reference is passed over.
void SetActive(const engine::Component* widget, bool active) {
    if (widget) widget->gameObject()->SetActive(active);
}
void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void UICrash::Fields(engine::FieldVisitor& v) {
    v("continueButton", continueButton);
    v("RestartButton", RestartButton);
    v("noThanksButton", noThanksButton);
    v("banner", banner);
    v("timerIcon", timerIcon);
    v("timerCircle01", timerCircle01);
    v("timerCircle02", timerCircle02);
    v("questionText", questionText);
    v("restartIcon", restartIcon);
}

void UICrash::Start() {
    if (RestartButton) RestartButton->onClick.AddListener([this] { OnRestartClicked(); });
    if (continueButton) continueButton->onClick.AddListener([this] { OnContinueClicked(); });
    if (noThanksButton) noThanksButton->onClick.AddListener([this] { OnNoThanksClicked(); });
}

void UICrash::OnEnable() { ShowContinueState(); }

// Without this the timer sound could outlast a panel closed in mid-countdown.
void UICrash::OnDisable() {
    if (AudioManager* audio = AudioManager::Instance()) audio->StopUITimerSound();
}

void UICrash::StopTimer() {
    isTimerActive = false;
    if (AudioManager* audio = AudioManager::Instance()) audio->StopUITimerSound();
}

// Both flags are reset first, so a panel shown again after an earlier defeat accepts presses.
void UICrash::ShowContinueState() {
    LevelManager* levels = LevelManager::Instance();
    leaving_ = false;
    waitingForReward_ = false;
    // Without a level flow there is nothing to continue: the restart state still offers a way on.
    if (!levels) {
        ShowRestartState();
        return;
    }
    isTimerActive = true;
    timeLeft = levels->continueTimerDuration;
    SetActive(continueButton.Get(), true);
    SetActive(noThanksButton.Get(), true);
    SetActive(timerIcon.Get(), true);
    SetActive(timerCircle01.Get(), true);
    SetActive(timerCircle02.Get(), true);
    SetActive(RestartButton.Get(), false);
    SetActive(restartIcon.Get(), false);
    // A Gold Rail continue starts the coin count again, so it promises only the run, not what was carried.
    if (questionText) questionText->text = levels->IsCurrentLevelGoldRail() ? KeepRunQuestion : KeepPassengersQuestion;
    if (AudioManager* audio = AudioManager::Instance()) audio->StartUITimerSound();
}

void UICrash::Update() {
    LevelManager* levels = LevelManager::Instance();
    if (!isTimerActive || !levels) return;
    timeLeft -= engine::Time::deltaTime();
    if (timerCircle02) {
        const float duration = levels->continueTimerDuration;
        // With a duration of 5 and 2 seconds left the circle is filled to 0.4; a duration of zero
        // shows it empty instead of dividing by zero.
        timerCircle02->fillAmount = duration > 0.0f ? std::max(timeLeft / duration, 0.0f) : 0.0f;
    }
    if (timeLeft <= 0.0f) {
        isTimerActive = false;
        ShowRestartState();
    }
}

// Clearing the flags keeps the restart button usable after an ad without a reward, and makes any
// later ad result count as stale.
void UICrash::ShowRestartState() {
    StopTimer();
    waitingForReward_ = false;
    leaving_ = false;
    SetActive(continueButton.Get(), false);
    SetActive(noThanksButton.Get(), false);
    SetActive(timerIcon.Get(), false);
    SetActive(timerCircle01.Get(), false);
    SetActive(timerCircle02.Get(), false);
    SetActive(RestartButton.Get(), true);
    SetActive(restartIcon.Get(), true);
    if (questionText) questionText->text = TryAgainQuestion;
}

void UICrash::OnContinueClicked() {
    if (leaving_ || waitingForReward_) return;
    // Set before the animation starts, so a second press cannot ask for a second ad. The countdown
    // stops as well, or it could switch to the restart state behind the ad.
    waitingForReward_ = true;
    StopTimer();
    if (UIAnimations* ui = UIAnimations::Instance(); ui && continueButton) {
        engine::Ref<UICrash> self(this);
        ui->TriggerButtonAnimation(continueButton->transform(), [self] {
            if (UICrash* crash = self.Get()) crash->RequestRewardAd();
        });
    } else {
        RequestRewardAd();
    }
}

void UICrash::RequestRewardAd() {
    // A restart pressed during the button animation has already set leaving_, so no ad is
    // requested.
    if (leaving_) return;
    engine::Ref<UICrash> self(this);
    auto onResult = [self](bool earned) {
        UICrash* crash = self.Get();
        // A restart chosen while the ad ran, or a panel already gone, takes no continue.
        if (!crash || crash->leaving_ || !crash->waitingForReward_) return;
        if (!earned) {
            crash->ShowRestartState();
            return;
        }
        // Raised before the level restarts, so no further press or repeated ad result can start a
        // second restart.
        crash->leaving_ = true;
        crash->waitingForReward_ = false;
        if (LevelManager* levels = LevelManager::Instance()) levels->RestartLevelWithSavedPassengers();
    };
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowRewarded(onResult);
    } else {
        // Without an ads manager there is no ad to watch: the continue is given, as the win screen gives
        // its tripled coins, so the button never leads nowhere.
        onResult(true);
    }
}

void UICrash::OnNoThanksClicked() { OnRestartClicked(); }

// Also works while an ad result is awaited: clearing waitingForReward_ makes onResult drop a
// reward that arrives later.
void UICrash::OnRestartClicked() {
    if (leaving_) return;
    leaving_ = true;
    waitingForReward_ = false;
    StopTimer();
    engine::Ref<UICrash> self(this);
    auto restart = [self] {
        if (!self) return;
        self->TryShowInterstitialAdThen([] {
            if (LevelManager* levels = LevelManager::Instance()) levels->RestartLevel();
        });
    };
    engine::EventSystem* events = engine::EventSystem::current();
    // The no-thanks and restart buttons share this path, so the one to animate is taken from the
    // current selection. With nothing selected the restart goes ahead without an animation.
    engine::GameObject* selected = events ? events->currentSelectedGameObject() : nullptr;
    if (UIAnimations* ui = UIAnimations::Instance(); ui && selected) {
        ui->TriggerButtonAnimation(selected->transform(), restart);
    } else {
        restart();
    }
}

// A draw below 30 asks for an ad if there is an ads manager; otherwise onComplete runs at once.
// The ad's result is ignored, so the restart does not depend on it.
void UICrash::TryShowInterstitialAdThen(std::function<void()> onComplete) {
    const int r = engine::Random::Range(0, 100);
    AdsManager* ads = AdsManager::Instance();
    if (r < 30 && ads) {
        ads->ShowInterstitial([onComplete](bool) {
            if (onComplete) onComplete();
        });
    } else if (onComplete) {
        onComplete();
    }
}

}  // namespace Velmor::Quenderholt
