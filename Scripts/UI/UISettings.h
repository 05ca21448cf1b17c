#pragma once
// The settings panel: the sound and vibration switches and the support, privacy-policy and terms-of-use
// buttons (wired by the UI manager).
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

class UISettings : public engine::Component {
public:
    // Buttons
    engine::Ref<engine::Button> backButton;
    engine::Ref<engine::Button> supportButton;
    engine::Ref<engine::Button> privacyPolicyButton;
    engine::Ref<engine::Button> termsOfUseButton;
    // Toggles
    engine::Ref<engine::Toggle> soundToggle;
    engine::Ref<engine::Toggle> HapticToggle;
    // Texts (layout only)
    engine::Ref<engine::Text> text01;
    engine::Ref<engine::Text> text02;
    engine::Ref<engine::Text> text03;
    // UI Elements & Icons (layout only)
    engine::Ref<engine::GameObject> icon01;
    engine::Ref<engine::GameObject> icon02;
    engine::Ref<engine::GameObject> bar;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    // The run waits while the panel is open, so nothing can be lost behind it.
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    bool holdsGameplay_ = false;

    void SetupHapticToggle();
    void SetupSoundToggle();
    void OnHapticToggleChanged(bool isOn);
    void OnSoundToggleChanged(bool isOn);
};

}  // namespace Velmor::Quenderholt
