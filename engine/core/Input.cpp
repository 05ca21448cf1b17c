#include "engine/core/Input.h"

#include <deque>

namespace engine {
namespace {
enum class PointerEventKind { Press, Move, Release };
struct PointerEvent {
    PointerEventKind kind;
    Vector2 position;
};
struct InputState {
    std::deque<PointerEvent> queue;
    bool held = false;
    bool down = false;
    bool up = false;
    Vector2 position{0.0f};
};
InputState& State() {
    static InputState state;
    return state;
}
}  // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && State().down; }
bool Input::GetMouseButton(int button) { return button == 0 && State().held; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && State().up; }
Vector2 Input::MousePosition() { return State().position; }
int Input::TouchCount() { return State().held ? 1 : 0; }

void Input::InjectPress(const Vector2& p) { State().queue.push_back({PointerEventKind::Press, p}); }
void Input::InjectMove(const Vector2& p) { State().queue.push_back({PointerEventKind::Move, p}); }
void Input::InjectRelease(const Vector2& p) { State().queue.push_back({PointerEventKind::Release, p}); }

// Applies queued events up to the first one that would make this frame ambiguous: a press and a release
// in the same frame both show (down and up), but a second press waits for the next frame.
void Input::BeginFrame() {
    InputState& s = State();
    s.down = false;
    s.up = false;
    while (!s.queue.empty()) {
        PointerEvent e = s.queue.front();
        if (e.kind == PointerEventKind::Press && (s.down || s.up)) break;
        if (e.kind == PointerEventKind::Release && s.up) break;
        s.queue.pop_front();
        s.position = e.position;
        if (e.kind == PointerEventKind::Press && !s.held) {
            s.held = true;
            s.down = true;
        } else if (e.kind == PointerEventKind::Release && s.held) {
            s.held = false;
            s.up = true;
        }
    }
}

void Input::Reset() { State() = InputState{}; }

}  // namespace engine
