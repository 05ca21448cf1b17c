/*
 * Keeps the screen's size, density and sleep time-out in one static state shared by the getters
 * and setters, which store values as given.
 */
#include "engine/core/Screen.h"

namespace engine {
namespace {
struct ScreenState {
    int width = 540;
    int height = 960;
    float dpi = 160.0f;
    int sleepTimeout = -2;
};
ScreenState& ScreenData() {
    // Built at first use, so the getters also work during static initialisation.
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() { return ScreenData().width; }
int Screen::height() { return ScreenData().height; }
float Screen::dpi() { return ScreenData().dpi; }
void Screen::SetSize(int width, int height) {
    ScreenData().width = width;
    ScreenData().height = height;
}
int Screen::sleepTimeout() { return ScreenData().sleepTimeout; }
void Screen::setSleepTimeout(int value) { ScreenData().sleepTimeout = value; }

}  // namespace engine
