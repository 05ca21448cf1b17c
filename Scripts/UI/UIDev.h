/*
 * Declares a component whose Show, Hide and Toggle act on mainPanel and keep the requested state
 * in isPanelVisible, while private handlers serve the buttons.
 */
#pragma once
// The developer panel: jumps between levels and unlocks every train skin.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

namespace Velmor::Quenderholt {

class UIDev : public engine::Component {
public:
    // Panel
    engine::Ref<engine::GameObject> mainPanel;
    // Buttons
    engine::Ref<engine::Button> nextLevelButton;
    engine::Ref<engine::Button> previousLevelButton;
    engine::Ref<engine::Button> unlockAllButton;

    void Show();
    void Hide();
    void Toggle();
    bool IsPanelVisible() const { return isPanelVisible; }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

private:
    void OnNextLevelClicked();
    void OnPreviousLevelClicked();
    void OnUnlockAllClicked();

    // Written by Awake, Show and Hide and read by Toggle; it stays unchanged when Show or Hide
    // finds no mainPanel.
    bool isPanelVisible = false;
};

}  // namespace Velmor::Quenderholt
