#pragma once
// The victory panel: titles the level; on a Gold Rail level with coins collected it offers to claim them
// (tripled by a rewarded ad) or, after 3 s, to take them as they are; then the next-level and trains buttons.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

class TrainController;

class UIWin : public engine::Component {
public:
    static constexpr float NoThanksDelay = 3.0f;  // real seconds
    static constexpr int RewardMultiplier = 3;

    // Standard Buttons
    engine::Ref<engine::Button> trainsButton;
    engine::Ref<engine::Button> nextButton;
    // Gold Rail Elements
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Button> noThanksButton;
    engine::Ref<engine::Text> collectedCoinsText;
    // UI Elements
    engine::Ref<engine::GameObject> banner;
    engine::Ref<engine::Text> Level_Text;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;

private:
    void SetupWinScreen();
    engine::Routine ShowNoThanksDelay();
    void OnClaimClicked();
    void OnNoThanksClicked();
    void OnNextLevelClicked();
    void OnTrainsClicked();
    void TriggerCoinTransfer();
    engine::Routine WaitForTransfer(engine::RoutineHandle transfer);
    void OnTransferComplete();
    void ProceedToNextLevel();
    // Hides the claim choice; false when a choice was already made for this payout.
    bool TakeChoice();
    void ShowCollectedCoins(int amount);

    int coinsToTransfer = 0;
    // The train whose coins were paid: returning from the station to the same win offers nothing again.
    engine::Ref<TrainController> paidTrain_;
    engine::NonCopied<engine::RoutineHandle> noThanksReveal_;
    bool choiceTaken_ = false;
    bool transferDone_ = true;
    bool leaving_ = false;
};

}  // namespace Velmor::Quenderholt
