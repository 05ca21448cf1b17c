#pragma once
// EventSystem: turns the primary pointer into presses and clicks on UI controls. The pointer hits the
// topmost raycast target across canvases (by sorting order, then drawing order); a press and a release on
// the same control click it. It runs before components' Update, so gameplay can ask whether the UI took
// the pointer this frame.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Canvas;
struct UIFrame;

struct RaycastResult {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
};

class EventSystem {
public:
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the running UI module, or null.
    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* object) { selected_ = object; }
    // Whether the pointer is over a raycast target of the UI (as of this frame's dispatch).
    bool IsPointerOverGameObject() const { return pointerOverUI_; }
    // Whether the press being held (or pressed or released this frame) began on the UI.
    bool IsPointerTakenByUI() const { return pressTakenByUI_; }

    // Every raycast target under the point, topmost first.
    std::vector<RaycastResult> RaycastAll(const UIFrame& frame, const Vector2& screenPoint) const;
    // The topmost hit, or an empty result.
    RaycastResult Raycast(const UIFrame& frame, const Vector2& screenPoint) const;

    // Reads the pointer from Input and dispatches; the UI module calls it once per frame.
    void Process(const UIFrame& frame);

private:
    void Press(const UIFrame& frame, const Vector2& position);
    void Release(const UIFrame& frame, const Vector2& position);

    Ref<GameObject> selected_;
    Ref<Component> pressHandler_;
    Vector2 pressPosition_{0.0f};
    bool pointerOverUI_ = false;
    bool pressTakenByUI_ = false;
    bool pressHeld_ = false;
    EventSystem* previous_ = nullptr;
};

// The component up from `object` (itself first) that handles the pointer, or null.
Component* FindPointerHandler(GameObject* object);

}  // namespace engine
