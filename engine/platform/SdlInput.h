#pragma once
// Turns the window's mouse and touch events into the primary pointer of engine::Input.
// The mouse drives the pointer while no finger is down; the first finger down owns it until it lifts,
// and further fingers are ignored. Mouse events that SDL makes up from touches are dropped, so a touch
// never counts twice.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

struct PointerEvent {
    enum class Kind { MouseDown, MouseMove, MouseUp, FingerDown, FingerMove, FingerUp };
    Kind kind = Kind::MouseMove;
    // Mouse: window coordinates, origin top-left. Finger: normalised [0, 1], origin top-left.
    float x = 0.0f;
    float y = 0.0f;
    int button = 0;        // mouse: 0 left, 1 right, 2 middle
    int64_t finger = 0;    // finger: its id
    bool synthetic = false;  // a mouse event SDL made up from a touch
};

class SdlInput {
public:
    // Sizes used to map event coordinates to framebuffer pixels.
    void SetSizes(int logicalWidth, int logicalHeight, int pixelWidth, int pixelHeight);
    void Handle(const PointerEvent& event);
    bool FingerOwnsPointer() const { return hasFinger_; }

    // Converts to pixels, origin bottom-left, y up.
    Vector2 MouseToPixels(float x, float y) const;
    Vector2 FingerToPixels(float x, float y) const;

private:
    int logicalWidth_ = 1, logicalHeight_ = 1;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    bool hasFinger_ = false;
    int64_t finger_ = 0;
    bool mouseHeld_ = false;
};

}  // namespace engine
