/*
 * Drives the developer panel: Toggle picks Show or Hide from isPanelVisible, and the buttons pass
 * level changes and train unlocking to the managers. Without a UI manager the panel is switched
 * directly, with no animation.
 */
#include "UI/UIDev.h"

#include "LevelManager.h"
#include "StationManager.h"
#include "UI/UIAnimations.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIDev);

void UIDev::Fields(engine::FieldVisitor& v) {
    v("mainPanel", mainPanel);
    v("nextLevelButton", nextLevelButton);
    v("previousLevelButton", previousLevelButton);
    v("unlockAllButton", unlockAllButton);
}

// Switches the panel off whatever the scene saved, so that the flag and the panel start out in
// agreement.
void UIDev::Awake() {
    if (mainPanel) mainPanel->SetActive(false);
    isPanelVisible = false;
}

void UIDev::Start() {
    if (nextLevelButton) nextLevelButton->onClick.AddListener([this] { OnNextLevelClicked(); });
    if (previousLevelButton) previousLevelButton->onClick.AddListener([this] { OnPreviousLevelClicked(); });
    if (unlockAllButton) unlockAllButton->onClick.AddListener([this] { OnUnlockAllClicked(); });
}

void UIDev::Show() {
    if (!mainPanel) return;
    // The flag changes as the animation starts. During a fade-out the panel is still active, so
    // its active state could not tell Toggle which way to go.
    isPanelVisible = true;
    if (UIAnimations* ui = UIAnimations::Instance()) {
        ui->ShowAnimatedPanel(mainPanel.Get());
    } else {
        mainPanel->SetActive(true);
    }
}

void UIDev::Hide() {
    if (!mainPanel) return;
    isPanelVisible = false;
    if (UIAnimations* ui = UIAnimations::Instance()) {
        ui->HideAnimatedPanel(mainPanel.Get());
    } else {
        mainPanel->SetActive(false);
    }
}

void UIDev::Toggle() {
    if (!mainPanel) return;
    if (isPanelVisible) {
        Hide();
    } else {
        Show();
    }
}

void UIDev::OnNextLevelClicked() {
    // Without a level manager the press does nothing.
    if (LevelManager* levels = LevelManager::Instance()) levels->NextLevel();
}

void UIDev::OnPreviousLevelClicked() {
    if (LevelManager* levels = LevelManager::Instance()) levels->PreviousLevel();
}

// The station may be hidden (inactive) when this is pressed.
void UIDev::OnUnlockAllClicked() {
    if (StationManager* station = engine::FindObjectOfType<StationManager>(true)) station->UnlockAllTrains();
}

}  // namespace Velmor::Quenderholt
