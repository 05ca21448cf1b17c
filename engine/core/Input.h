#pragma once
// The primary pointer (mouse or first touch). The platform layer, a replay or a test feeds it; game code
// reads it. Positions are in the screen's pixels (engine/core/Screen.h).
#include "engine/core/Math.h"
#include "engine/core/Screen.h"

namespace engine {

class Input {
public:
    // Pointer state for this frame. Positions are in pixels, origin bottom-left, y up.
    static bool GetMouseButtonDown(int button = 0);  // pressed this frame
    static bool GetMouseButton(int button = 0);      // held
    static bool GetMouseButtonUp(int button = 0);    // released this frame
    static Vector2 MousePosition();
    static int TouchCount();                         // 1 while the primary pointer is held

    // Feeding. Press/Release/Move take effect for the next frame the engine begins.
    static void InjectPress(const Vector2& position);
    static void InjectMove(const Vector2& position);
    static void InjectRelease(const Vector2& position);
    // Called by the engine at the start of each frame: applies queued events.
    static void BeginFrame();
    static void Reset();
};

}  // namespace engine
