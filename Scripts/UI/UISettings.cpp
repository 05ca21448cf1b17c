/*
 * Brings the two settings switches in line with the stored sound and vibration state, then passes
 * later flips on to the audio and haptic managers. Start runs both setups, and each leaves its
 * switch alone when none is assigned. The flip handlers keep no state here, so the order of click,
 * pulse and setter decides what the player hears or feels.
 */
#include "UI/UISettings.h"

#include "AudioManager.h"
#include "HapticManager.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UISettings);

void UISettings::Fields(engine::FieldVisitor& v) {
    v("backButton", backButton);
    v("supportButton", supportButton);
    v("privacyPolicyButton", privacyPolicyButton);
    v("termsOfUseButton", termsOfUseButton);
    v("soundToggle", soundToggle);
    v("HapticToggle", HapticToggle);
    v("text01", text01);
    v("text02", text02);
    v("text03", text03);
    v("icon01", icon01);
    v("icon02", icon02);
    v("bar", bar);
}

void UISettings::Start() {
    SetupHapticToggle();
    SetupSoundToggle();
}

// The stored state is shown first and the listener added after, so showing it changes nothing.
void UISettings::SetupHapticToggle() {
    if (!HapticToggle) return;
    HapticToggle->SetIsOnWithoutNotify(HapticManager::IsEnabled());
    HapticToggle->onValueChanged.AddListener([this](bool isOn) { OnHapticToggleChanged(isOn); });
}

void UISettings::SetupSoundToggle() {
    if (!soundToggle) return;
    soundToggle->SetIsOnWithoutNotify(AudioManager::IsSoundEnabled());
    soundToggle->onValueChanged.AddListener([this](bool isOn) { OnSoundToggleChanged(isOn); });
}

void UISettings::OnHapticToggleChanged(bool isOn) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick01();
    // The setting is stored before the pulse, so switching vibration on answers with a light pulse
    // under the new state, while switching it off asks for none.
    HapticManager::SetIsEnabled(isOn);
    if (isOn) HapticManager::PlayLight();
}

void UISettings::OnSoundToggleChanged(bool isOn) {
    HapticManager::PlayLight();
    // Clicked under the old setting: switching off is heard, switching on is silent.
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick01();
    AudioManager::SetIsSoundEnabled(isOn);
    if (!isOn) {
        if (AudioManager* audio = AudioManager::Instance()) audio->StopTrainMovingSound();
    }
}

}  // namespace Velmor::Quenderholt
