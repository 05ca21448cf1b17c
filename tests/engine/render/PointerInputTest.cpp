// The window's mouse and touch events as the primary pointer of Input.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/core/Input.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"
#include "support/EngineFixture.h"

using namespace engine;
using Kind = PointerEvent::Kind;

namespace {

// Feeds mouse and touch events in at three levels and checks the pointer state the game would
// read. The lowest hands prepared events straight to SdlInput; the next pushes real SDL events
// through a window's PumpEvents; the last runs a window module inside the engine. Events collect
// until Input::BeginFrame turns them into the pressed, held and released flags of one frame, so
// tests handle events first and begin the frame afterwards. Input is static and shared by these
// tests, which is why they reset it.
struct PointerState {
    bool down, held, up;
};

// Each call is a new frame. Pressed and released last for one such frame, so calling this twice
// without events ends them.
PointerState Frame() {
    Input::BeginFrame();
    return {Input::GetMouseButtonDown(), Input::GetMouseButton(), Input::GetMouseButtonUp()};
}

// Mouse positions are in window units from the top left.
PointerEvent Mouse(Kind kind, float x, float y, int button = 0) {
    PointerEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

// Finger positions are fractions of the window from its top left, from 0 to 1, unlike the mouse's
// window units.
PointerEvent Finger(Kind kind, int64_t id, float x, float y) {
    PointerEvent e;
    e.kind = kind;
    e.finger = id;
    e.x = x;
    e.y = y;
    return e;
}

class PointerInput : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        // A 100x200 window whose framebuffer has twice as many pixels each way.
        input_.SetSizes(100, 200, 200, 400);
    }
    void TearDown() override { Input::Reset(); }
    SdlInput input_;
};

TEST_F(PointerInput, PressHoldReleaseOverFrames) {
    struct Step {
        const char* what;
        std::vector<PointerEvent> events;
        PointerState expected;
    };
    // The steps share one pointer and run in order, so each expectation builds on the state left
    // by the step before.
    const std::vector<Step> steps = {
        {"press", {Mouse(Kind::MouseDown, 10, 20)}, {true, true, false}},
        {"held", {}, {false, true, false}},
        {"drag", {Mouse(Kind::MouseMove, 30, 40)}, {false, true, false}},
        {"release", {Mouse(Kind::MouseUp, 30, 40)}, {false, false, true}},
        {"idle", {}, {false, false, false}},
        {"right button is not the pointer", {Mouse(Kind::MouseDown, 5, 5, 1)}, {false, false, false}},
        {"tap within one frame", {Mouse(Kind::MouseDown, 1, 1), Mouse(Kind::MouseUp, 1, 1)}, {true, false, true}},
    };
    for (const Step& step : steps) {
        // A step may hold several events for one frame. In the tap, press and release both show
        // although the button is no longer held.
        for (const PointerEvent& e : step.events) input_.Handle(e);
        PointerState s = Frame();
        EXPECT_EQ(s.down, step.expected.down) << step.what;
        EXPECT_EQ(s.held, step.expected.held) << step.what;
        EXPECT_EQ(s.up, step.expected.up) << step.what;
    }
}

TEST_F(PointerInput, PositionsArePixelsFromTheBottomLeft) {
    input_.Handle(Mouse(Kind::MouseDown, 10, 20));
    Frame();
    // Window units are doubled to pixels, then y is flipped: (10, 20) becomes (20, 40), and 400 -
    // 40 = 360.
    EXPECT_EQ(Input::MousePosition(), Vector2(20, 400 - 40));
    // The mouse is released first, since a touch during a held press goes through a takeover that
    // delays its start by a frame.
    input_.Handle(Mouse(Kind::MouseUp, 10, 20));
    Frame();
    input_.Handle(Finger(Kind::FingerDown, 7, 0.25f, 0.75f));
    Frame();
    // The fractions scale by the framebuffer: 0.25 * 200 = 50, and 400 - 0.75 * 400 = 100.
    EXPECT_EQ(Input::MousePosition(), Vector2(50, 100));
    EXPECT_EQ(Input::TouchCount(), 1);
}

TEST_F(PointerInput, FirstFingerOwnsThePointerUntilItLifts) {
    input_.Handle(Finger(Kind::FingerDown, 1, 0.5f, 0.5f));
    EXPECT_TRUE(Frame().down);
    // A second finger, and mouse events SDL makes up from the touch, change nothing.
    input_.Handle(Finger(Kind::FingerDown, 2, 0.9f, 0.9f));
    PointerEvent synthetic = Mouse(Kind::MouseUp, 0, 0);
    synthetic.synthetic = true;
    input_.Handle(synthetic);
    // The second finger lifts while the first stays down, so the release must be matched by finger
    // id.
    input_.Handle(Finger(Kind::FingerUp, 2, 0.9f, 0.9f));
    input_.Handle(Finger(Kind::FingerMove, 2, 0.1f, 0.1f));
    PointerState s = Frame();
    EXPECT_TRUE(s.held);
    EXPECT_FALSE(s.up);
    EXPECT_EQ(Input::MousePosition(), Vector2(100, 200));

    input_.Handle(Finger(Kind::FingerMove, 1, 0.5f, 0.25f));
    Frame();
    // The owning finger still moves the pointer: 400 - 0.25 * 400 = 300.
    EXPECT_EQ(Input::MousePosition(), Vector2(100, 300));
    input_.Handle(Finger(Kind::FingerUp, 1, 0.5f, 0.25f));
    EXPECT_TRUE(Frame().up);
    // Ownership ends with the lift, which leaves the pointer free for the next press.
    EXPECT_FALSE(input_.FingerOwnsPointer());
}

TEST_F(PointerInput, TouchTakesOverAHeldMouseButton) {
    input_.Handle(Mouse(Kind::MouseDown, 10, 10));
    Frame();
    input_.Handle(Finger(Kind::FingerDown, 3, 0.5f, 0.5f));
    // The takeover is spread over two frames, so the game sees the mouse release before the new
    // press. The second frame gets its press without any new event.
    EXPECT_TRUE(Frame().up) << "the mouse press ends";
    EXPECT_TRUE(Frame().down) << "the touch begins";
    input_.Handle(Mouse(Kind::MouseUp, 10, 10));  // ignored: the finger owns the pointer
    EXPECT_TRUE(Frame().held);
}

// An 80 x 120 offscreen window with what its creation queued already pumped away.
std::unique_ptr<Window> OpenSmallWindow(SdlInput& input) {
    Input::Reset();
    WindowOptions options;
    options.width = 80;
    options.height = 120;
    options.headless = true;
    std::string error;
    auto window = Window::Create(options, error);
    // Fatal gtest assertions need a function returning void, so a failure is noted here and
    // callers check the returned pointer.
    EXPECT_TRUE(window) << error;
    if (window) window->PumpEvents(input);
    return window;
}

bool PushLeftPress(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    // SDL_PushEvent returns 1 when the event was queued; 0 means it was filtered out, and a
    // negative value is an error.
    return SDL_PushEvent(&e) == 1;
}

TEST(WindowEvents, SdlMouseEventsReachInputThroughTheWindow) {
    SdlInput input;
    auto window = OpenSmallWindow(input);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->DrawableWidth(), 80);
    ASSERT_EQ(Screen::height(), 120);

    ASSERT_TRUE(PushLeftPress(20, 30));
    EXPECT_TRUE(window->PumpEvents(input));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    // This window has one pixel per unit, so just the flip remains: 120 - 30 = 90.
    EXPECT_EQ(Input::MousePosition(), Vector2(20, 120 - 30));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // PumpEvents returns false once a quit event is among those it took.
    EXPECT_FALSE(window->PumpEvents(input)) << "closing the window is reported";
    Input::Reset();
}

TEST(WindowEvents, ResizingTheWindowResizesTheScreenAndThePointerSpace) {
    SdlInput input;
    auto window = OpenSmallWindow(input);
    ASSERT_TRUE(window);

    // The resize is queued before the press, so the press is placed with the new height: 90 - 80 =
    // 10, where the old height would give 40.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 60, 90);
    ASSERT_TRUE(PushLeftPress(30, 80));
    window->PumpEvents(input);
    EXPECT_EQ(Screen::width(), 60);
    EXPECT_EQ(Screen::height(), 90);
    Input::BeginFrame();
    EXPECT_EQ(Input::MousePosition(), Vector2(30, 90 - 80)) << "flipped against the new height";
    Input::Reset();
}

}  // namespace

namespace {

// Keeps every call in order, so a test can check how often a callback came as well as its value.
class FocusWatcher : public engine::Component {
public:
    void OnApplicationFocus(bool focused) override { focusCalls.push_back(focused); }
    void OnApplicationPause(bool paused) override { pauseCalls.push_back(paused); }
    std::vector<bool> focusCalls;
    std::vector<bool> pauseCalls;
};

class WindowModuleEvents : public testing_support::EngineFixture {};

TEST_F(WindowModuleEvents, FocusBackgroundAndCloseReachTheGame) {
    WindowOptions options;
    options.width = 48;
    options.height = 64;
    options.headless = true;
    std::string error;
    auto window = Window::Create(options, error);
    ASSERT_TRUE(window) << error;
    // The module takes the window over, so later access goes through module->window().
    auto* module = Engine().AddModule(std::make_unique<WindowModule>(std::move(window)));
    // This frame uses up the events queued by the window's creation before the watcher exists, so
    // its lists start empty.
    Frames(1);
    auto* watcher = GameObject::Create("Watcher")->AddComponent<FocusWatcher>();

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    SDL_Event background{};
    background.type = SDL_APP_DIDENTERBACKGROUND;
    SDL_PushEvent(&background);
    Frames(1);
    // A list of one element means that the callback came exactly once, with that value.
    EXPECT_EQ(watcher->focusCalls, std::vector<bool>{false});
    EXPECT_EQ(watcher->pauseCalls, std::vector<bool>{true});
    // Going to the background pauses the game but must not count as a request to quit.
    EXPECT_FALSE(Engine().QuitRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Frames(1);
    EXPECT_TRUE(Engine().QuitRequested());
    EXPECT_EQ(module->window().DrawableWidth(), 48);
}

}  // namespace
