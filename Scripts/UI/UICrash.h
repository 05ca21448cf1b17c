#pragma once
// The defeat panel: a continue under a countdown (bought with a rewarded ad) that reloads the level with its
// progress kept, and a no-thanks button; the restart button replaces both when the countdown runs out or the
// ad brings no reward.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

class UICrash : public engine::Component {
public:
    // Buttons
    engine::Ref<engine::Button> continueButton;
    engine::Ref<engine::Button> RestartButton;
    engine::Ref<engine::Button> noThanksButton;
    // UI Elements
    engine::Ref<engine::GameObject> banner;
    engine::Ref<engine::GameObject> timerIcon;
    engine::Ref<engine::GameObject> timerCircle01;
    engine::Ref<engine::Image> timerCircle02;
    // The card's question, worded for the level kind and the state; the picture that takes the countdown's
    // place once it has run out.
    engine::Ref<engine::Text> questionText;
    engine::Ref<engine::GameObject> restartIcon;

    static constexpr const char* KeepPassengersQuestion = "Keep your passengers?";
    static constexpr const char* KeepRunQuestion = "Keep your run going?";
    static constexpr const char* TryAgainQuestion = "Try again?";

    float TimeLeft() const { return timeLeft; }
    bool IsTimerActive() const { return isTimerActive; }

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowContinueState();
    void ShowRestartState();
    void TryShowInterstitialAdThen(std::function<void()> onComplete);
    void OnContinueClicked();
    void RequestRewardAd();
    void OnNoThanksClicked();
    void OnRestartClicked();
    void StopTimer();

    float timeLeft = 0.0f;
    bool isTimerActive = false;
    // Set once a way on was taken (a restart, or a continue being bought): later presses do nothing.
    bool leaving_ = false;
    bool waitingForReward_ = false;
};

}  // namespace Velmor::Quenderholt
