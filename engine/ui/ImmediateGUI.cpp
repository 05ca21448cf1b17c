/*
 * Keeps requested boxes in one static list until Clear empties it, flipping each rectangle to a
 * bottom-left origin on entry.
 */
#include "engine/ui/ImmediateGUI.h"

#include "engine/core/Input.h"

namespace engine {

namespace {
std::vector<GUI::Command>& Commands() {
    static std::vector<GUI::Command> commands;
    return commands;
}

// On a 600-pixel-high screen, y 10 with height 50 becomes 600 - 10 - 50 = 540.
Rect FromTopLeft(const Rect& r) { return {r.x, static_cast<float>(Screen::height()) - r.y - r.height, r.width, r.height}; }
}  // namespace

void GUI::Box(const Rect& topLeftPixels, std::string text, const GUIStyle& style) {
    Commands().push_back({FromTopLeft(topLeftPixels), std::move(text), style});
}

bool GUI::Contains(const Rect& topLeftPixels, const Vector2& screenPoint) {
    Rect r = FromTopLeft(topLeftPixels);
    // The top edge counts and the bottom does not, so stacked boxes share no point.
    return screenPoint.x >= r.x && screenPoint.x < r.x + r.width && screenPoint.y > r.y &&
           screenPoint.y <= r.y + r.height;
}

const std::vector<GUI::Command>& GUI::Pending() { return Commands(); }
void GUI::Clear() { Commands().clear(); }

}  // namespace engine
