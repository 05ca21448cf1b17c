#pragma once
// The screen switcher of the game scene: finds the panels, wires the menu buttons, follows the level events
// to keep the passenger counter current and to bring up the win and crash screens, and runs every animated
// UI change (button presses with their feedback, panels fading and scaling in and out) on real time.
#include <functional>
#include <vector>

#include "UI/UIAnimations.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

namespace Monetization {
class AdSettings;
}

class UIGameplay;
class UIStation;
class UISettings;
class UICoins;
class UIWin;
class UICrash;
class UIDev;
class UIHelper;

class UIManager : public engine::Component, public UIAnimations {
public:
    // Fixed values of the animations.
    static constexpr float PressFactor = 0.9f;
    static constexpr float PressPhaseDuration = 0.07f;
    static constexpr float ShowDuration = 0.15f;
    static constexpr float ShowStartScale = 0.94f;
    static constexpr float HideDuration = 0.12f;
    static constexpr float HideEndScale = 0.96f;

    static UIManager* Instance() { return instance_.Get(); }

    UIHelper* HelperPanel() const;
    UIGameplay* GameplayPanel() const;
    UIWin* WinPanel() const;
    UICrash* CrashPanel() const;
    UICoins* CoinsPanel() const;
    UISettings* SettingsPanel() const;
    UIStation* StationPanel() const;
    UIDev* DevPanel() const;

    bool IsBlockingUIActive() const;
    bool IsMenuUIActive() const;
    bool IsStationOpenedFromWin() const;
    void TriggerPlayModeFromGesture();
    void HideCoinsUI();

    // Public starters of the animated routines; each returns at once.
    void TriggerButtonAnimation(engine::Transform* target, std::function<void()> callback);
    void TriggerSlotButtonAnimation(engine::Transform* target, std::function<void()> callback);
    void PlaySlotButtonFeedback(engine::Transform* target);
    void ShowAnimatedPanel(engine::GameObject* panel);
    void HideAnimatedPanel(engine::GameObject* panel);
    void TransitionWinToNextLevel(engine::GameObject* winPanel, engine::Transform* buttonPressed,
                                  std::function<void()> onReady);
    void TransitionWinToStation(engine::GameObject* winPanel, engine::Transform* buttonPressed);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    static Monetization::AdSettings* FetchAdSettings();
    template <class T>
    T* FindUIComponent() const;
    void SetupListeners();

    void HandleLevelLoaded(int levelIndex, bool isGoldRail);
    void HandlePassengerAdded(int currentPassengers, int activeMaximumPassengers);
    void HandleLevelVictory(bool isGoldRail);
    void HandleLevelDefeat();

    engine::Routine AnimateButtonClick(engine::Ref<engine::Transform> btnTransform, bool isSlotButton);
    engine::Routine AnimateShowPanel(engine::Ref<engine::GameObject> panel);
    engine::Routine AnimateHidePanel(engine::Ref<engine::GameObject> panel);
    engine::Routine RunButtonCallbackWithAnim(engine::Ref<engine::Transform> target, std::function<void()> callback,
                                              bool isSlotButton);
    engine::Routine PlayButtonRoutine();
    engine::Routine StationButtonRoutine();
    engine::Routine SettingsButtonRoutine();
    engine::Routine BackButtonStationRoutine();
    engine::Routine BackButtonSettingsRoutine();
    engine::Routine PlayModeRoutineFromGesture();
    engine::Routine WinToStationRoutine(engine::Ref<engine::GameObject> winPanel,
                                        engine::Ref<engine::Transform> buttonPressed);
    engine::Routine WinToNextLevelRoutine(engine::Ref<engine::GameObject> winPanel,
                                          engine::Ref<engine::Transform> buttonPressed, std::function<void()> onReady);

    // Starts the press animation of a control and returns its routine, for a caller to wait on.
    engine::RoutineHandle StartPress(engine::Transform* target, bool isSlotButton);
    engine::RoutineHandle Show(engine::GameObject* panel);
    engine::RoutineHandle Hide(engine::GameObject* panel);
    // A menu button's press and the panel animations it starts; a further menu button is ignored meanwhile.
    bool IsMenuTransitionRunning() const;
    void StartMenuTransition(engine::Routine transition);
    // Waits until every panel animation a transition started has ended.
    engine::WaitWhile PanelsAnimating(std::vector<engine::RoutineHandle> animations);
    // The coin counter is put back after a menu as it was shown before it.
    void RememberCoinsState();
    engine::RoutineHandle RestoreCoinsState();
    engine::GameObject* PanelObject(const engine::Component* panel) const;

    engine::Ref<UIGameplay> uiGameplay_;
    engine::Ref<UIStation> uiStation_;
    engine::Ref<UISettings> uiSettings_;
    engine::Ref<UICoins> uiCoins_;
    engine::Ref<UIWin> uiWin_;
    engine::Ref<UICrash> uiCrash_;
    engine::Ref<UIDev> uiDev_;
    engine::Ref<UIHelper> uiHelper_;
    engine::Ref<engine::GameObject> previousStationCaller;
    engine::RoutineHandle menuTransition_{};
    bool coinsShownBeforeMenu_ = true;

    // A control pressed again while its press still runs keeps the scale it had before the first press.
    struct PressedControl {
        engine::Ref<engine::Transform> control;
        engine::Vector3 restScale{1.0f};
        int presses = 0;
    };
    engine::NonCopied<std::vector<PressedControl>> pressedControls_;
    engine::NonCopied<std::vector<engine::EventToken>> levelEventTokens_;

    static engine::Ref<UIManager> instance_;
};

}  // namespace Velmor::Quenderholt
