#pragma once
// The primary pointer (mouse or first touch) and the screen size. The platform layer, a replay or a test
// feeds it; game code reads it.
#include "engine/core/Math.h"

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

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int width, int height);
    // Sleep time-out: -1 never sleep, -2 system setting, else seconds.
    static int sleepTimeout();
    static void setSleepTimeout(int value);
};

}  // namespace engine
