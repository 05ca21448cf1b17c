/*
 * Turns pointer callbacks into state, tints and listener calls. Press handlers only record flags,
 * which ApplyStateTint later reads to colour the target graphic. Clicks take another path: Button
 * and Toggle first check that they are active and interactable, then invoke their listeners.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Button);
ENGINE_REGISTER_COMPONENT(Toggle);

void ColorBlock::Fields(FieldVisitor& v) {
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("selectedColor", selectedColor);
    v("disabledColor", disabledColor);
    v("colorMultiplier", colorMultiplier);
}

void Selectable::Fields(FieldVisitor& v) {
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("colors", colors);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// Without this, a control disabled while held would come back still tinted as pressed.
void Selectable::OnDisable() {
    pressed_ = false;
    pointerInside_ = false;
}

bool Selectable::IsInteractable() const {
    return interactable && gameObject() && GroupStateOf(*gameObject()).interactable;
}

void Selectable::OnPointerDown(const PointerEventData&) {
    pressed_ = true;
    pointerInside_ = true;
}

void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }

void Selectable::ApplyStateTint(bool groupsAllowInteraction) {
    Graphic* target = targetGraphic.Get();
    if (!target) return;
    // Disabled wins over pressed, and a press shows only while the pointer is inside, so sliding
    // off a held control restores the normal colour.
    Color tint = colors.normalColor;
    if (!interactable || !groupsAllowInteraction) tint = colors.disabledColor;
    else if (pressed_ && pointerInside_) tint = colors.pressedColor;
    float m = colors.colorMultiplier;
    target->SetTint({tint.r * m, tint.g * m, tint.b * m, tint.a * m});
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v("isOn", isOn_);
    v("graphic", graphic);
}

// Fields writes isOn_ directly, so the graphic is brought into line here.
void Toggle::OnEnable() { ShowGraphic(); }

void Toggle::SetIsOn(bool value) {
    if (value == isOn_) return;
    // Stored before the listeners run, so one that reads isOn() sees the new value, and one that
    // sets the same value again returns early.
    isOn_ = value;
    ShowGraphic();
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    ShowGraphic();
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetVisibility(isOn_ ? 1.0f : 0.0f);
}

}  // namespace engine
