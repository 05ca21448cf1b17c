/*
 * Shows a message panel and a loading panel above the rest of the interface, through one shared
 * instance that other code reaches. Awake claims that instance and hides both panels; the Show
 * methods fill in the widgets and pass the panel to ShowOnTop, and Update spins the loading icon.
 * Widgets left unassigned are skipped.
 */
#include "GameMessage.h"

#include "PersistentSingleton.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(GameMessage);

engine::Ref<GameMessage> GameMessage::instance_;

namespace {
constexpr int kTopSortingOrder = 32767;
}

void GameMessage::Fields(engine::FieldVisitor& v) {
    v("messagePanel", messagePanel);
    v("messageText01", messageText01);
    v("messageText02", messageText02);
    v("messageIcon", messageIcon);
    v("loadingPanel", loadingPanel);
    v("loadingText", loadingText);
    v("loadingIcon", loadingIcon);
    v("loadingIconRotateSpeed", loadingIconRotateSpeed);
}

void GameMessage::Awake() {
    // A component that fails to claim the instance leaves its panels untouched.
    if (!ClaimPersistentInstance(instance_, this)) return;
    HideMessage();
    HideLoading();
}

// Components are added only where missing, so repeated calls do not pile them up. Alpha and
// raycast blocking are set each time, which undoes an earlier fade or a group that let clicks
// through.
void GameMessage::ShowOnTop(engine::GameObject& panel) {
    panel.SetActive(true);
    auto* canvas = panel.GetOrAddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = kTopSortingOrder;
    panel.GetOrAddComponent<engine::GraphicRaycaster>();
    auto* group = panel.GetOrAddComponent<engine::CanvasGroup>();
    group->alpha = 1.0f;
    group->blocksRaycasts = true;
}

void GameMessage::ShowMessage(const std::string& text01, const std::string& text02, engine::Sprite* customIcon) {
    if (messageText01) messageText01->text = text01;
    if (messageText02) {
        messageText02->text = text02;
        // An empty second line is switched off as an object, and a later call with text switches
        // it on again.
        messageText02->gameObject()->SetActive(!text02.empty());
    }
    if (messageIcon) {
        if (customIcon) {
            messageIcon->gameObject()->SetActive(true);
            messageIcon->sprite = customIcon;
        } else {
            // Without an icon the image is hidden, so one from an earlier message does not linger.
            messageIcon->gameObject()->SetActive(false);
        }
    }
    if (messagePanel) ShowOnTop(*messagePanel);
}

void GameMessage::HideMessage() {
    if (messagePanel) messagePanel->SetActive(false);
}

void GameMessage::ShowLoading(const std::string& text) {
    if (loadingText) loadingText->text = text;
    if (loadingPanel) ShowOnTop(*loadingPanel);
}

void GameMessage::HideLoading() {
    if (loadingPanel) loadingPanel->SetActive(false);
}

void GameMessage::Update() {
    if (!loadingPanel || !loadingPanel->ActiveSelf() || !loadingIcon) return;
    // Real time: the icon keeps turning while the game is frozen.
    loadingIcon->transform()->Rotate(engine::Vector3(0.0f, 0.0f, 1.0f),
                                     -loadingIconRotateSpeed * engine::Time::unscaledDeltaTime());
}

}  // namespace Velmor::Quenderholt
