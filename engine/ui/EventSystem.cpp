/*
 * Turns mouse button 0 and the pointer position into down, up and click calls on the handler found
 * at or above the graphic that was hit. Process finds the hovered graphic, starts a press, tells a
 * held Selectable whether the pointer is still on it, and ends the press, in that order. Between
 * frames the press lives in pressHeld_, pressHandler_ and pressPosition_, so the handler that got
 * the down call also gets the up call, wherever the pointer is by then.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIModule.h"

namespace engine {

namespace {
EventSystem*& Current() {
    static EventSystem* current = nullptr;
    return current;
}

PointerHandler* AsHandler(Component* c) { return c ? dynamic_cast<PointerHandler*>(c) : nullptr; }
}  // namespace

// Instances nest: the newest is current and its destruction brings back the one before, which
// calls for destruction in reverse order of construction.
EventSystem::EventSystem() : previous_(Current()) { Current() = this; }

EventSystem::~EventSystem() {
    if (Current() == this) Current() = previous_;
}

EventSystem* EventSystem::current() { return Current(); }

Component* FindPointerHandler(GameObject* object) {
    // The nearest object with an enabled handler wins, so a hit on a label inside a button reaches
    // the button. On one object the first such component is taken.
    for (GameObject* go = object; go; go = go->ParentObject()) {
        for (auto& c : go->Components()) {
            if (c->Enabled() && AsHandler(c.get())) return c.get();
        }
    }
    return nullptr;
}

namespace {
// Visits the raycast targets under a point, topmost first, until `visit` returns false.
template <class F>
void ForEachHit(const UIFrame& frame, const Vector2& point, F&& visit) {
    // Canvases and items are stored in drawing order, so walking both backwards meets the topmost
    // first.
    for (auto canvas = frame.canvases.rbegin(); canvas != frame.canvases.rend(); ++canvas) {
        if (!canvas->receivesTouches) continue;
        for (auto item = canvas->items.rbegin(); item != canvas->items.rend(); ++item) {
            if (!item->blocksRaycasts || !item->graphic->raycastTarget || !frame.InsideClip(*item, point)) continue;
            if (item->graphic->Raycast(point) && !visit(RaycastResult{item->graphic, canvas->canvas})) return;
        }
    }
}
}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(const UIFrame& frame, const Vector2& point) const {
    std::vector<RaycastResult> hits;
    ForEachHit(frame, point, [&](const RaycastResult& hit) {
        hits.push_back(hit);
        return true;
    });
    return hits;
}

RaycastResult EventSystem::Raycast(const UIFrame& frame, const Vector2& point) const {
    RaycastResult top;
    ForEachHit(frame, point, [&](const RaycastResult& hit) {
        top = hit;
        return false;
    });
    return top;
}

void EventSystem::Process(const UIFrame& frame) {
    bool down = Input::GetMouseButtonDown(0);
    bool up = Input::GetMouseButtonUp(0);
    bool held = Input::GetMouseButton(0);
    Vector2 position = Input::MousePosition();
    // Release leaves this flag set, so it still answers for the press during the frame of the
    // release; the next Process without a new press clears it.
    if (!pressHeld_ && !down) pressTakenByUI_ = false;

    RaycastResult hover = Raycast(frame, position);
    pointerOverUI_ = hover.graphic != nullptr;

    if (down) Press(frame, position);
    if (pressHeld_ && !up) {
        if (auto* selectable = dynamic_cast<Selectable*>(pressHandler_.Get())) {
            Component* under = hover.graphic ? FindPointerHandler(hover.graphic->gameObject()) : nullptr;
            // Sliding off the pressed control reports false and sliding back reports true, as long
            // as the press is held.
            selectable->SetPointerInside(under == selectable);
        }
    }
    // The second condition ends a press whose up event never came. A down and an up within one
    // frame run Press and then Release, so a quick tap still clicks.
    if (up || (pressHeld_ && !held && !down)) Release(frame, position);
}

void EventSystem::Press(const UIFrame& frame, const Vector2& position) {
    RaycastResult hit = Raycast(frame, position);
    // A graphic without a handler still takes the press, so a plain panel keeps it from gameplay.
    pressTakenByUI_ = hit.graphic != nullptr;
    pressHeld_ = true;
    pressPosition_ = position;
    Component* handler = hit.graphic ? FindPointerHandler(hit.graphic->gameObject()) : nullptr;
    pressHandler_ = handler;
    // A press on anything that is not a Selectable, empty space included, clears the selection.
    selected_ = dynamic_cast<Selectable*>(handler) ? handler->gameObject() : nullptr;
    if (PointerHandler* h = AsHandler(handler)) {
        PointerEventData data{position, position, handler->gameObject()};
        h->OnPointerDown(data);
    }
}

void EventSystem::Release(const UIFrame& frame, const Vector2& position) {
    // The press state is cleared before the handlers are called, so they already find the press
    // ended.
    pressHeld_ = false;
    Component* pressed = pressHandler_.Get();
    pressHandler_ = nullptr;
    PointerHandler* h = AsHandler(pressed);
    if (!h) return;
    PointerEventData data{position, pressPosition_, pressed->gameObject()};
    h->OnPointerUp(data);
    RaycastResult hit = Raycast(frame, position);
    Component* released = hit.graphic ? FindPointerHandler(hit.graphic->gameObject()) : nullptr;
    // A click needs the release to land on the pressed handler, which must still be active after
    // its own OnPointerUp.
    if (released == pressed && pressed->IsActiveAndEnabled()) h->OnPointerClick(data);
}

}  // namespace engine
