#pragma once
// Controls: Selectable (interactable, state tint of a target graphic), Button (click listeners) and
// Toggle (an on/off switch whose value can be set without firing its listeners).
#include "engine/ui/Graphic.h"

namespace engine {

struct PointerEventData {
    Vector2 position{0.0f};       // pixels, origin bottom-left
    Vector2 pressPosition{0.0f};
    GameObject* pointerPress = nullptr;  // the object whose handler took the press
};

// Components that react to the pointer implement this (beside Component).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
};

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    void Fields(FieldVisitor& v);
};

class Selectable : public UIBehaviour, public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by state; defaults to a graphic on the same object
    ColorBlock colors;

    Kind UIKind() const override { return Kind::Selectable; }
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override;

    // Its own flag, and every canvas group above allows interaction.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }

    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;

    // Applies the state tint to the target graphic; the UI walk calls it every frame.
    void ApplyStateTint(bool groupsAllowInteraction);
    // The event system tells a held control whether the pointer is still over it.
    void SetPointerInside(bool inside) { pointerInside_ = inside; }

private:
    bool pressed_ = false;
    bool pointerInside_ = false;
};

class Button : public Selectable {
public:
    UIEvent<> onClick;

    void OnPointerClick(const PointerEventData&) override;
    // Clicks as a tap would (when active and interactable).
    void Press();
};

class Toggle : public Selectable {
public:
    // Shown while on (the checkmark).
    Ref<Graphic> graphic;
    UIEvent<bool> onValueChanged;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;

    bool isOn() const { return isOn_; }
    // Sets the value and, when it changes, invokes the listeners.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(const PointerEventData&) override;

private:
    void ShowGraphic();
    bool isOn_ = true;
};

}  // namespace engine
