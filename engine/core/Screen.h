#pragma once
// The size of the screen the game draws on, in pixels. The platform's window writes it (tests may set a size
// of their own); everything else reads it.
namespace engine {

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
