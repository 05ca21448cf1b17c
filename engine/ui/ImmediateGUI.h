#pragma once
// An immediate-mode overlay for debugging aids: what game code asks for during a frame is drawn once, over
// every canvas, at the end of that frame. Rectangles are in screen pixels from the top-left corner.
#include <string>
#include <vector>

#include "engine/ui/Text.h"

namespace engine {

struct GUIStyle {
    float fontSize = 14;
    Color textColor = Color::White();
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.75f};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wordWrap = false;
    float padding = 6;

    static GUIStyle Box() { return {}; }
};

class GUI {
public:
    // A box with a text in it, drawn at the end of this frame.
    static void Box(const Rect& topLeftPixels, std::string text, const GUIStyle& style = GUIStyle::Box());
    // A screen point (pixels, origin bottom-left, as Input reports it) inside a top-left rectangle.
    static bool Contains(const Rect& topLeftPixels, const Vector2& screenPoint);

    struct Command {
        Rect rect;  // bottom-left origin, pixels
        std::string text;
        GUIStyle style;
    };
    // What was asked for this frame (the UI module draws it, then clears it).
    static const std::vector<Command>& Pending();
    static void Clear();
};

}  // namespace engine
