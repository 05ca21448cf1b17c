/*
 * Connects the panels to the level events and to each other. Awake finds the panels, OnEnable
 * subscribes to the level manager and Start wires the buttons. Button presses that change screens
 * run as coroutines through StartMenuTransition, which admits one at a time: the press animation
 * comes first, then panels hide and show side by side, and the transition ends when they have all
 * finished. Level events start panel animations directly, outside that lock. Animations use
 * unscaled time, so they also run while the game is paused.
 */
#include "UI/UIManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "AudioManager.h"
#include "HapticManager.h"
#include "LevelManager.h"
#include "Monetization/Core/AdSettings.h"
#include "Monetization/Core/AdsManager.h"
#include "UI/UICoins.h"
#include "UI/UICrash.h"
#include "UI/UIDev.h"
#include "UI/UIGameplay.h"
#include "UI/UIHelper.h"
#include "UI/UISettings.h"
#include "UI/UIStation.h"
#include "UI/UIWin.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIManager);

engine::Ref<UIManager> UIManager::instance_;

namespace {

// A missing panel counts as not shown. This test also needs every parent to be active, whereas
// ActiveSelf reads only the panel's own switch.
bool ActiveInHierarchy(const engine::Component* panel) { return panel && panel->gameObject()->ActiveInHierarchy(); }
bool ActiveSelf(const engine::Component* panel) { return panel && panel->gameObject()->ActiveSelf(); }

// Does not limit t, so callers clamp it where a long frame could carry it past 1.
engine::Vector3 Lerp(const engine::Vector3& a, const engine::Vector3& b, float t) { return a + (b - a) * t; }

}  // namespace

// --- creation and wiring ---

UIAnimations* UIAnimations::Instance() { return UIManager::Instance(); }

// These accessors give null when Awake found no such panel or it has since been destroyed, so
// callers must check.
UIHelper* UIManager::HelperPanel() const { return uiHelper_.Get(); }
UIGameplay* UIManager::GameplayPanel() const { return uiGameplay_.Get(); }
UIWin* UIManager::WinPanel() const { return uiWin_.Get(); }
UICrash* UIManager::CrashPanel() const { return uiCrash_.Get(); }
UICoins* UIManager::CoinsPanel() const { return uiCoins_.Get(); }
UISettings* UIManager::SettingsPanel() const { return uiSettings_.Get(); }
UIStation* UIManager::StationPanel() const { return uiStation_.Get(); }
UIDev* UIManager::DevPanel() const { return uiDev_.Get(); }


void UIManager::Awake() {
    // The first manager stays. A duplicate destroys its whole object, and the instance checks in
    // OnEnable and Start keep it from subscribing or wiring buttons before it is gone.
    if (instance_) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    uiGameplay_ = FindUIComponent<UIGameplay>();
    uiStation_ = FindUIComponent<UIStation>();
    uiSettings_ = FindUIComponent<UISettings>();
    uiCoins_ = FindUIComponent<UICoins>();
    uiWin_ = FindUIComponent<UIWin>();
    uiCrash_ = FindUIComponent<UICrash>();
    uiDev_ = FindUIComponent<UIDev>();
    uiHelper_ = FindUIComponent<UIHelper>();
}

// Looks among the manager's own children first, then everywhere, inactive objects included,
// because panels are often switched off at this point. The scene check passes over objects that
// belong to no loaded scene.
template <class T>
T* UIManager::FindUIComponent() const {
    if (T* own = GetComponentInChildren<T>(true)) return own;
    for (T* found : engine::FindObjectsOfType<T>(true)) {
        if (found->gameObject()->IsInLoadedScene()) return found;
    }
    return nullptr;
}

// Looked up again at each link press; null when there is no such asset, which the caller checks.
Monetization::AdSettings* UIManager::FetchAdSettings() {
    return engine::AssetDatabase::FindFirst<Monetization::AdSettings>();
}

void UIManager::OnEnable() {
    if (instance_.Get() != this) return;
    // OnDisable removes the tokens by position, so the order here must match the order there. A
    // further event needs a new index and a new count in that method.
    auto& tokens = *levelEventTokens_;
    tokens.push_back(LevelManager::OnLevelLoadedEvent.Subscribe([this](int i, bool g) { HandleLevelLoaded(i, g); }));
    tokens.push_back(LevelManager::OnPassengerAddedEvent.Subscribe([this](int c, int m) { HandlePassengerAdded(c, m); }));
    tokens.push_back(LevelManager::OnLevelVictoryEvent.Subscribe([this](bool g) { HandleLevelVictory(g); }));
    tokens.push_back(LevelManager::OnLevelDefeatEvent.Subscribe([this] { HandleLevelDefeat(); }));
}

void UIManager::OnDisable() {
    auto& tokens = *levelEventTokens_;
    // A manager that never subscribed, such as a duplicate, has no tokens to remove. Clearing the
    // list afterwards lets the next OnEnable start again from position 0.
    if (tokens.size() == 4) {
        LevelManager::OnLevelLoadedEvent.Unsubscribe(tokens[0]);
        LevelManager::OnPassengerAddedEvent.Unsubscribe(tokens[1]);
        LevelManager::OnLevelVictoryEvent.Unsubscribe(tokens[2]);
        LevelManager::OnLevelDefeatEvent.Unsubscribe(tokens[3]);
    }
    tokens.clear();
}

void UIManager::Start() {
    if (instance_.Get() != this) return;
    SetupListeners();
    if (auto* ads = Monetization::AdsManager::Instance()) ads->ShowBanner();
}

// Each listener stays on its button once added, so this runs once, from Start; a second run would
// make every press act twice.
void UIManager::SetupListeners() {
    if (UIGameplay* hud = uiGameplay_.Get()) {
        if (hud->playButton) hud->playButton->onClick.AddListener([this] { StartMenuTransition(PlayButtonRoutine()); });
        if (hud->stationButton) hud->stationButton->onClick.AddListener([this] { StartMenuTransition(StationButtonRoutine()); });
        if (hud->settingsButton) hud->settingsButton->onClick.AddListener([this] { StartMenuTransition(SettingsButtonRoutine()); });
        if (hud->devButton) {
            // The developer panel opens along with the press animation and does not take the menu
            // lock, so it can be toggled during a transition.
            hud->devButton->onClick.AddListener([this] {
                if (UIGameplay* g = uiGameplay_.Get(); g && g->devButton) StartPress(g->devButton->transform(), false);
                if (UIDev* dev = uiDev_.Get()) dev->Toggle();
            });
        }
    }
    if (UIStation* station = uiStation_.Get(); station && station->backButton) {
        station->backButton->onClick.AddListener([this] { StartMenuTransition(BackButtonStationRoutine()); });
    }
    if (UISettings* settings = uiSettings_.Get()) {
        if (settings->backButton) {
            settings->backButton->onClick.AddListener([this] { StartMenuTransition(BackButtonSettingsRoutine()); });
        }
        using Link = void (Monetization::AdSettings::*)() const;
        // Ties a settings button to one AdSettings method, passed as a member pointer. The button
        // is held through a Ref because the listener runs long after this function has returned;
        // the link opens without waiting for the press animation.
        auto wireLink = [this](engine::Button* button, Link open) {
            if (!button) return;
            engine::Ref<engine::Button> ref(button);
            button->onClick.AddListener([this, ref, open] {
                if (ref) StartPress(ref->transform(), false);
                if (Monetization::AdSettings* ads = FetchAdSettings()) (ads->*open)();
            });
        };
        wireLink(settings->supportButton.Get(), &Monetization::AdSettings::OpenSupportUrl);
        wireLink(settings->privacyPolicyButton.Get(), &Monetization::AdSettings::OpenPrivacyPolicy);
        wireLink(settings->termsOfUseButton.Get(), &Monetization::AdSettings::OpenTermsOfUse);
    }
}

// --- questions gameplay asks ---

bool UIManager::IsBlockingUIActive() const {
    if (ActiveInHierarchy(uiWin_.Get())) return true;
    if (ActiveInHierarchy(uiCrash_.Get())) return true;
    if (UIGameplay* hud = uiGameplay_.Get(); hud && hud->UIMain && hud->UIMain->ActiveInHierarchy()) return true;
    return IsMenuUIActive();
}

bool UIManager::IsMenuUIActive() const {
    return ActiveInHierarchy(uiStation_.Get()) || ActiveInHierarchy(uiSettings_.Get());
}

// The caller is kept after the station closes, so this tells where the station was last opened
// from, not whether it is open now.
bool UIManager::IsStationOpenedFromWin() const {
    return previousStationCaller && uiWin_ && previousStationCaller.Get() == uiWin_->gameObject();
}

// Started outside the menu lock, so a gesture still takes effect while a menu transition is
// running.
void UIManager::TriggerPlayModeFromGesture() { StartRoutine(PlayModeRoutineFromGesture()); }

void UIManager::HideCoinsUI() {
    if (ActiveInHierarchy(uiCoins_.Get())) Hide(uiCoins_->gameObject());
}

// --- level events ---

void UIManager::HandleLevelLoaded(int levelIndex, bool) {
    // The end panels are switched off at once, not faded, so they do not linger over the new
    // level.
    if (uiWin_) uiWin_->gameObject()->SetActive(false);
    if (uiCrash_) uiCrash_->gameObject()->SetActive(false);
    if (uiHelper_) uiHelper_->HideHelper();
    UIGameplay* hud = uiGameplay_.Get();
    if (!hud) return;
    if (hud->passengersUIText) {
        // The goal stays 0 when the manager, the database, the index or the entry is missing, and
        // the counter then reads "0 / 0". A level with a maximum of 40 gives "0 / 40".
        int goal = 0;
        LevelManager* levels = LevelManager::Instance();
        if (levels && levels->database && levelIndex >= 0 &&
            levelIndex < static_cast<int>(levels->database->allLevels.size())) {
            if (const LevelData* level = levels->database->allLevels[static_cast<size_t>(levelIndex)]) {
                goal = level->maximumPassengers;
            }
        }
        hud->passengersUIText->text = fmt::format("0 / {}", goal);
    }
    if (hud->passengerCountBar) hud->passengerCountBar->fillAmount = 0.0f;
}

void UIManager::HandlePassengerAdded(int currentPassengers, int activeMaximumPassengers) {
    UIGameplay* hud = uiGameplay_.Get();
    if (!hud) return;
    if (hud->passengersUIText) hud->passengersUIText->text = fmt::format("{} / {}", currentPassengers, activeMaximumPassengers);
    // A goal of zero leaves the bar as it was and avoids a division by zero. Otherwise 15 of 40
    // fills it to 0.375; the casts are needed because integer division would give 0 until the goal
    // is reached.
    if (activeMaximumPassengers > 0 && hud->passengerCountBar) {
        hud->passengerCountBar->fillAmount =
            static_cast<float>(currentPassengers) / static_cast<float>(activeMaximumPassengers);
    }
}

// The coin bar accompanies the win panel only on Gold Rail levels; on others it is faded out if
// visible.
void UIManager::HandleLevelVictory(bool isGoldRail) {
    if (!isGoldRail) {
        HideCoinsUI();
    } else if (uiCoins_) {
        Show(uiCoins_->gameObject());
    }
    if (uiWin_) Show(uiWin_->gameObject());
}

void UIManager::HandleLevelDefeat() {
    // Activating the panel runs UICrash::OnEnable, which starts the countdown, so the time already
    // runs during the fade-in.
    if (uiCrash_) Show(uiCrash_->gameObject());
}

// --- public starters ---

void UIManager::TriggerButtonAnimation(engine::Transform* target, std::function<void()> callback) {
    // With nothing to animate the callback runs at once, within this call, so the action behind
    // the button is not lost.
    if (!target) {
        if (callback) callback();
        return;
    }
    StartRoutine(RunButtonCallbackWithAnim(target, std::move(callback), false));
}

void UIManager::TriggerSlotButtonAnimation(engine::Transform* target, std::function<void()> callback) {
    if (!target) {
        if (callback) callback();
        return;
    }
    StartRoutine(RunButtonCallbackWithAnim(target, std::move(callback), true));
}

// Gives the press effect alone, for a caller that does not wait for it; a null target gives no
// sound either.
void UIManager::PlaySlotButtonFeedback(engine::Transform* target) { StartPress(target, true); }

void UIManager::ShowAnimatedPanel(engine::GameObject* panel) { Show(panel); }
void UIManager::HideAnimatedPanel(engine::GameObject* panel) { Hide(panel); }

void UIManager::TransitionWinToNextLevel(engine::GameObject* winPanel, engine::Transform* buttonPressed,
                                         std::function<void()> onReady) {
    // Shares the menu lock. A call made during another transition is dropped, and onReady is then
    // not called.
    StartMenuTransition(WinToNextLevelRoutine(winPanel, buttonPressed, std::move(onReady)));
}

void UIManager::TransitionWinToStation(engine::GameObject* winPanel, engine::Transform* buttonPressed) {
    StartMenuTransition(WinToStationRoutine(winPanel, buttonPressed));
}

// Waits until none of the given animations is running. They run side by side, so the wait lasts as
// long as the longest one, not their sum. The handles are copied into the condition because it is
// still tested after this function has returned.
engine::WaitWhile UIManager::PanelsAnimating(std::vector<engine::RoutineHandle> animations) {
    return engine::WaitWhile([this, animations] {
        return std::any_of(animations.begin(), animations.end(), [this](engine::RoutineHandle h) { return IsRunning(h); });
    });
}

bool UIManager::IsMenuTransitionRunning() const { return IsRunning(menuTransition_); }

void UIManager::StartMenuTransition(engine::Routine transition) {
    // Two menu buttons pressed within one transition would open two panels over each other: the later is ignored.
    if (IsMenuTransitionRunning()) return;
    menuTransition_ = StartRoutine(std::move(transition));
}

// Returns the animation's handle so that a transition can wait on it; a null panel starts nothing
// and gives an empty handle.
engine::RoutineHandle UIManager::Show(engine::GameObject* panel) {
    return panel ? StartRoutine(AnimateShowPanel(panel)) : engine::RoutineHandle{};
}
engine::RoutineHandle UIManager::Hide(engine::GameObject* panel) {
    return panel ? StartRoutine(AnimateHidePanel(panel)) : engine::RoutineHandle{};
}

// Must be called before a transition touches the coin bar: once the station has shown it, the
// state to return to could no longer be read.
void UIManager::RememberCoinsState() { coinsShownBeforeMenu_ = ActiveSelf(uiCoins_.Get()); }

engine::RoutineHandle UIManager::RestoreCoinsState() {
    engine::GameObject* coins = PanelObject(uiCoins_.Get());
    return coinsShownBeforeMenu_ ? Show(coins) : Hide(coins);
}

engine::GameObject* UIManager::PanelObject(const engine::Component* panel) const {
    return panel ? panel->gameObject() : nullptr;
}

engine::RoutineHandle UIManager::StartPress(engine::Transform* target, bool isSlotButton) {
    if (!target) return {};
    return StartRoutine(AnimateButtonClick(target, isSlotButton));
}

// --- animations ---

engine::Routine UIManager::AnimateButtonClick(engine::Ref<engine::Transform> btnTransform, bool isSlotButton) {
    // Vibration and sound come before the target check, so the press is still felt and heard when
    // the control is already gone.
    HapticManager::PlayLight();
    if (AudioManager* audio = AudioManager::Instance()) {
        if (isSlotButton) {
            audio->PlayUIClick02();
        } else {
            audio->PlayUIClick01();
        }
    }
    if (!btnTransform) co_return;
    // Overlapping presses of one control share the scale it had before the first, so it never shrinks for good.
    auto& pressed = *pressedControls_;
    auto entry = std::find_if(pressed.begin(), pressed.end(), [&](const PressedControl& p) { return p.control == btnTransform; });
    if (entry == pressed.end()) {
        pressed.push_back({btnTransform, btnTransform->LocalScale(), 0});
        // push_back may move the list's storage, so the iterator is taken afresh before use.
        entry = pressed.end() - 1;
    }
    ++entry->presses;
    // Copied out because other presses can add or erase list entries while this routine is
    // suspended.
    const engine::Vector3 rest = entry->restScale;
    const engine::Vector3 pressedScale = rest * PressFactor;
    // Searches again instead of keeping the iterator, which may be invalid after a suspension. Two
    // overlapping presses count 2, then 1, then 0, and only the last one removes the entry with
    // its stored scale.
    auto release = [this, btnTransform] {
        auto& list = *pressedControls_;
        auto it = std::find_if(list.begin(), list.end(), [&](const PressedControl& p) { return p.control == btnTransform; });
        if (it != list.end() && --it->presses <= 0) list.erase(it);
    };

    float elapsed = 0.0f;
    // Shrinks the control from its rest scale to the pressed one. Time is added before the first
    // write, so the movement already shows in the first frame.
    do {
        elapsed += engine::Time::unscaledDeltaTime();
        if (!btnTransform) co_return;
        btnTransform->SetLocalScale(Lerp(rest, pressedScale, std::clamp(elapsed / PressPhaseDuration, 0.0f, 1.0f)));
        co_await engine::NextFrame();
    } while (elapsed < PressPhaseDuration);
    elapsed = 0.0f;
    // Grows the control back. The loop ends before writing a fraction of 1, and the exact rest
    // scale is set after it, so no rounding error stays behind.
    for (;;) {
        elapsed += engine::Time::unscaledDeltaTime();
        if (!btnTransform) {
            release();
            co_return;
        }
        if (elapsed >= PressPhaseDuration) break;
        btnTransform->SetLocalScale(Lerp(pressedScale, rest, std::clamp(elapsed / PressPhaseDuration, 0.0f, 1.0f)));
        co_await engine::NextFrame();
    }
    btnTransform->SetLocalScale(rest);
    release();
}

engine::Routine UIManager::AnimateShowPanel(engine::Ref<engine::GameObject> panel) {
    // A panel that is already on is left alone, so a repeated Show does not restart its fade.
    if (!panel || panel->ActiveSelf()) co_return;
    panel->SetActive(true);
    auto* group = panel->GetOrAddComponent<engine::CanvasGroup>();
    engine::Ref<engine::CanvasGroup> groupRef(group);
    // Alpha and scale are reset here because an earlier hide leaves the panel transparent and at
    // its end scale.
    group->alpha = 0.0f;
    panel->transform()->SetLocalScale(engine::Vector3(ShowStartScale));
    float elapsed = 0.0f;
    for (;;) {
        elapsed += engine::Time::unscaledDeltaTime();
        // A quarter sine wave, quick at first and slow at the end: halfway through the time the
        // panel is already at about 0.71.
        const float e = std::sin(std::numbers::pi_v<float> * 0.5f * elapsed / ShowDuration);
        if (!panel || !groupRef) co_return;
        groupRef->alpha = e;
        panel->transform()->SetLocalScale(engine::Vector3(ShowStartScale + (1.0f - ShowStartScale) * std::clamp(e, 0.0f, 1.0f)));
        co_await engine::NextFrame();
        if (elapsed >= ShowDuration) break;
    }
    if (!panel || !groupRef) co_return;
    // The last frame can overshoot the duration, where the sine falls again, so the final values
    // are written outright.
    groupRef->alpha = 1.0f;
    panel->transform()->SetLocalScale(engine::Vector3(1.0f));
}

engine::Routine UIManager::AnimateHidePanel(engine::Ref<engine::GameObject> panel) {
    if (!panel || !panel->ActiveSelf()) co_return;
    // The station skips the fade and disappears at once.
    if (uiStation_ && panel.Get() == uiStation_->gameObject()) {
        panel->SetActive(false);
        co_return;
    }
    auto* group = panel->GetOrAddComponent<engine::CanvasGroup>();
    engine::Ref<engine::CanvasGroup> groupRef(group);
    // Starts from the current scale, so a panel hidden while still growing does not jump to full
    // size first.
    const engine::Vector3 start = panel->transform()->LocalScale();
    float elapsed = 0.0f;
    while (elapsed < HideDuration) {
        elapsed += engine::Time::unscaledDeltaTime();
        const float t = elapsed / HideDuration;
        if (!panel || !groupRef) co_return;
        groupRef->alpha = 1.0f - t;
        panel->transform()->SetLocalScale(Lerp(start, engine::Vector3(HideEndScale), std::clamp(t, 0.0f, 1.0f)));
        co_await engine::NextFrame();
    }
    // Switched off only after the fade, since an inactive panel would not be drawn during it.
    if (panel) panel->SetActive(false);
}

engine::Routine UIManager::RunButtonCallbackWithAnim(engine::Ref<engine::Transform> target,
                                                     std::function<void()> callback, bool isSlotButton) {
    // The callback waits for the press to finish. A control destroyed midway ends the press early,
    // and the callback still runs.
    co_await StartPress(target.Get(), isSlotButton);
    if (callback) callback();
}

// --- button routines ---

engine::Routine UIManager::PlayButtonRoutine() {
    UIGameplay* hud = uiGameplay_.Get();
    if (!hud || !hud->playButton) co_return;
    co_await StartPress(hud->playButton->transform(), false);
    // Hides the start overlay and the coins but leaves the HUD object itself on. The HUD reference
    // is tested again because it may have been destroyed while the press was awaited.
    std::vector<engine::RoutineHandle> panels{Hide(PanelObject(uiCoins_.Get()))};
    if (uiGameplay_) panels.push_back(Hide(uiGameplay_->UIMain.Get()));
    co_await PanelsAnimating(std::move(panels));
}

// The station shows the balance; leaving it puts the coin counter back as it was before.
engine::Routine UIManager::StationButtonRoutine() {
    UIGameplay* hud = uiGameplay_.Get();
    if (!hud || !hud->stationButton) co_return;
    co_await StartPress(hud->stationButton->transform(), false);
    if (!uiGameplay_) co_return;
    // Remembered so that the back button can return here; opening from the win screen stores that
    // panel instead.
    previousStationCaller = uiGameplay_->gameObject();
    RememberCoinsState();
    std::vector<engine::RoutineHandle> panels{Hide(uiGameplay_->gameObject()), Show(PanelObject(uiStation_.Get())),
                                              Show(PanelObject(uiCoins_.Get()))};
    co_await PanelsAnimating(std::move(panels));
}

engine::Routine UIManager::SettingsButtonRoutine() {
    UIGameplay* hud = uiGameplay_.Get();
    if (!hud || !hud->settingsButton) co_return;
    co_await StartPress(hud->settingsButton->transform(), false);
    if (!uiGameplay_) co_return;
    // Read before the coin bar is hidden, so that leaving the settings can bring it back.
    RememberCoinsState();
    std::vector<engine::RoutineHandle> panels{Hide(uiGameplay_->gameObject()), Hide(PanelObject(uiCoins_.Get())),
                                              Show(PanelObject(uiSettings_.Get()))};
    co_await PanelsAnimating(std::move(panels));
}

engine::Routine UIManager::BackButtonStationRoutine() {
    UIStation* station = uiStation_.Get();
    if (!station || !station->backButton) co_return;
    co_await StartPress(station->backButton->transform(), false);
    Hide(PanelObject(uiStation_.Get()));
    // Goes back to whichever panel opened the station, or to the HUD if none was stored or it no
    // longer exists.
    engine::GameObject* caller = previousStationCaller ? previousStationCaller.Get() : PanelObject(uiGameplay_.Get());
    std::vector<engine::RoutineHandle> panels{Show(caller), RestoreCoinsState()};
    co_await PanelsAnimating(std::move(panels));
}

engine::Routine UIManager::BackButtonSettingsRoutine() {
    UISettings* settings = uiSettings_.Get();
    if (!settings || !settings->backButton) co_return;
    co_await StartPress(settings->backButton->transform(), false);
    // Settings are opened from the HUD, so unlike the station this needs no stored caller.
    std::vector<engine::RoutineHandle> panels{Hide(PanelObject(uiSettings_.Get())), Show(PanelObject(uiGameplay_.Get())),
                                              RestoreCoinsState()};
    co_await PanelsAnimating(std::move(panels));
}

engine::Routine UIManager::PlayModeRoutineFromGesture() {
    // Starts the hides without waiting for them. The checks leave out panels that are not visible,
    // so a repeated gesture has nothing more to hide.
    if (ActiveInHierarchy(uiCoins_.Get())) Hide(uiCoins_->gameObject());
    if (UIGameplay* hud = uiGameplay_.Get(); hud && hud->UIMain && hud->UIMain->ActiveInHierarchy()) Hide(hud->UIMain.Get());
    co_await engine::NextFrame();
}

engine::Routine UIManager::WinToStationRoutine(engine::Ref<engine::GameObject> winPanel,
                                               engine::Ref<engine::Transform> buttonPressed) {
    co_await StartPress(buttonPressed.Get(), false);
    // Makes the station's back button return to the win panel, and makes IsStationOpenedFromWin
    // answer true.
    previousStationCaller = winPanel;
    RememberCoinsState();
    std::vector<engine::RoutineHandle> panels{Hide(winPanel.Get()), Hide(PanelObject(uiGameplay_.Get())),
                                              Show(PanelObject(uiStation_.Get())), Show(PanelObject(uiCoins_.Get()))};
    co_await PanelsAnimating(std::move(panels));
}

engine::Routine UIManager::WinToNextLevelRoutine(engine::Ref<engine::GameObject> winPanel,
                                                 engine::Ref<engine::Transform> buttonPressed,
                                                 std::function<void()> onReady) {
    co_await StartPress(buttonPressed.Get(), false);
    std::vector<engine::RoutineHandle> panels{Hide(winPanel.Get()), Show(PanelObject(uiGameplay_.Get())),
                                              Show(PanelObject(uiCoins_.Get()))};
    // Called once the panel animations have been started, not when they end; the menu lock holds
    // until they finish, so other menu presses are still ignored while onReady does its work.
    if (onReady) onReady();
    co_await PanelsAnimating(std::move(panels));
}

}  // namespace Velmor::Quenderholt
