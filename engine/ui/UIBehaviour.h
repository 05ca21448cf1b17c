#pragma once
// Common base of the toolkit's components, so one cast per component tells the layout walk what it is.
#include <functional>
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
