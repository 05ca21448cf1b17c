#pragma once
// Common base of the toolkit's components, so one cast per component tells the layout walk what it is.
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

class RectTransform;

class UIBehaviour : public Component {
public:
    enum class Kind { Canvas, CanvasScaler, GraphicRaycaster, CanvasGroup, RectMask, Graphic, Selectable };
    virtual Kind UIKind() const = 0;
    RectTransform* rectTransform() const;
};

// dynamic_cast<T*>(component), with the answer kept per component type: the cast compares type names,
// which the layout walk would otherwise do for every component of every object, twice a frame.
template <class T>
T* CastTo(Component* component) {
    if (!component) return nullptr;
    const ComponentType* type = component->Type();
    if (!type) return dynamic_cast<T*>(component);
    static std::vector<std::pair<const ComponentType*, bool>> known;
    for (const auto& [t, is] : known) {
        if (t == type) return is ? static_cast<T*>(component) : nullptr;
    }
    T* cast = dynamic_cast<T*>(component);
    known.emplace_back(type, cast != nullptr);
    return cast;
}

// A list of listeners that a control invokes (a click, a new value). Listeners are runtime wiring: a copy
// of the control made by Instantiate starts with none.
template <class... Args>
class UIEvent {
public:
    UIEvent() = default;
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    EventToken AddListener(std::function<void(Args...)> listener) { return event_.Subscribe(std::move(listener)); }
    void RemoveListener(EventToken token) { event_.Unsubscribe(token); }
    void RemoveAllListeners() { event_.Clear(); }
    size_t ListenerCount() const { return event_.Count(); }
    void Invoke(Args... args) { event_.Raise(args...); }

private:
    Event<Args...> event_;
};

}  // namespace engine
