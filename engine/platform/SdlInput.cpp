/*
 * Merges mouse and touch into one pointer by tracking who holds it, and feeds Input moves, presses
 * and releases in framebuffer pixels with y up. Handle relies on the sizes from SetSizes, so these
 * must be current before events arrive.
 */
#include "engine/platform/SdlInput.h"

#include <algorithm>

#include "engine/core/Input.h"

namespace engine {

// The floor of 1 keeps the divisions in MouseToPixels defined when a window reports a zero size.
void SdlInput::SetSizes(int logicalWidth, int logicalHeight, int pixelWidth, int pixelHeight) {
    logicalWidth_ = std::max(1, logicalWidth);
    logicalHeight_ = std::max(1, logicalHeight);
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
}

// With a logical size of 800x600 and 1600x1200 pixels, the mouse at (100, 50) becomes (200, 1100).
Vector2 SdlInput::MouseToPixels(float x, float y) const {
    float sx = static_cast<float>(pixelWidth_) / static_cast<float>(logicalWidth_);
    float sy = static_cast<float>(pixelHeight_) / static_cast<float>(logicalHeight_);
    return {x * sx, static_cast<float>(pixelHeight_) - y * sy};
}

// Fingers arrive normalised, so the logical size plays no part: (0.25, 0.25) on 1600x1200 pixels
// gives (400, 900).
Vector2 SdlInput::FingerToPixels(float x, float y) const {
    return {x * static_cast<float>(pixelWidth_), (1.0f - y) * static_cast<float>(pixelHeight_)};
}

void SdlInput::Handle(const PointerEvent& event) {
    using Kind = PointerEvent::Kind;
    switch (event.kind) {
        case Kind::MouseDown:
        case Kind::MouseMove:
        case Kind::MouseUp: {
            if (event.synthetic || hasFinger_) return;
            Vector2 p = MouseToPixels(event.x, event.y);
            if (event.kind == Kind::MouseMove) {
                Input::InjectMove(p);
            } else if (event.button == 0) {
                bool down = event.kind == Kind::MouseDown;
                // Drops a repeated press, and a release whose press was never passed on or was
                // already ended by a touch.
                if (down == mouseHeld_) return;
                mouseHeld_ = down;
                if (down) Input::InjectPress(p);
                else Input::InjectRelease(p);
            }
            return;
        }
        case Kind::FingerDown: {
            if (hasFinger_) return;
            Vector2 p = FingerToPixels(event.x, event.y);
            if (mouseHeld_) {  // a touch takes the pointer over from a held mouse button
                // The mouse press is released before the finger's press, so Input sees matched
                // pairs. The real button release that follows finds mouseHeld_ false and is
                // ignored.
                mouseHeld_ = false;
                Input::InjectRelease(p);
            }
            hasFinger_ = true;
            finger_ = event.finger;
            Input::InjectPress(p);
            return;
        }
        case Kind::FingerMove:
            if (hasFinger_ && event.finger == finger_) Input::InjectMove(FingerToPixels(event.x, event.y));
            return;
        case Kind::FingerUp:
            // Lifting a second finger must not end the press of the finger that owns the pointer.
            if (!hasFinger_ || event.finger != finger_) return;
            hasFinger_ = false;
            Input::InjectRelease(FingerToPixels(event.x, event.y));
            return;
    }
}

}  // namespace engine
