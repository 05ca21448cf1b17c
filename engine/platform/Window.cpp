/*
 * Opens an SDL window with an OpenGL ES 3.0 context and turns SDL's event queue into pointer
 * input, screen sizes and application signals. WindowModule owns the window and an SdlInput; at
 * each frame begin it drains the queue through PumpEvents, which hands pointer events to SdlInput
 * at once and collects focus, pause and quit. Those are passed to the engine after the queue is
 * empty. Window sizes exist in two units, logical for mouse coordinates and drawable pixels for
 * rendering, and both are refreshed before events are mapped.
 */
#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include "engine/core/Screen.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/SdlInput.h"

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Either handle may be null when Create gives up halfway. The context goes before the window
    // it was created for.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // The video system stays up until the process ends: shutting it down unloads the GL driver, which
        // some drivers do not survive being loaded again.
    }
};

namespace {

// SDL reads these attributes when it creates the window and the context, so this must run before
// SDL_CreateWindow; setting them later would not change an existing window.
void RequestGlesContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// When isPointer comes back false, the returned event is just a default MouseMove at (0, 0) and
// must not be handled. Mouse positions stay in window coordinates and finger positions stay
// normalised; SdlInput does the scaling.
PointerEvent FromSdl(const SDL_Event& e, bool& isPointer) {
    PointerEvent p;
    isPointer = true;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            p.kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::MouseDown : PointerEvent::Kind::MouseUp;
            p.x = static_cast<float>(e.button.x);
            p.y = static_cast<float>(e.button.y);
            // Buttons other than left and right all map to 2, including the extra side buttons.
            p.button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            // SDL marks mouse events it makes from touches with this device id, which lets
            // SdlInput drop them in favour of the finger events.
            p.synthetic = e.button.which == SDL_TOUCH_MOUSEID;
            break;
        case SDL_MOUSEMOTION:
            p.kind = PointerEvent::Kind::MouseMove;
            p.x = static_cast<float>(e.motion.x);
            p.y = static_cast<float>(e.motion.y);
            p.synthetic = e.motion.which == SDL_TOUCH_MOUSEID;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            p.kind = e.type == SDL_FINGERDOWN   ? PointerEvent::Kind::FingerDown
                     : e.type == SDL_FINGERUP ? PointerEvent::Kind::FingerUp
                                              : PointerEvent::Kind::FingerMove;
            p.x = e.tfinger.x;
            p.y = e.tfinger.y;
            p.finger = static_cast<int64_t>(e.tfinger.fingerId);
            break;
        default: isPointer = false; break;
    }
    return p;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl, bool headless) : impl_(std::move(impl)), headless_(headless) {}
Window::~Window() = default;

// Each failure fills error and returns null; whatever was already created is released by Impl's
// destructor. On success error is left untouched.
std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error) {
    // The hint is read when the video system starts, so it has to be set before SDL_InitSubSystem.
    // Since video stays up afterwards, a later Create cannot switch drivers this way.
    if (options.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("the video system did not start: ") + SDL_GetError();
        return nullptr;
    }
    // Holding one reference to the GL library keeps the driver loaded from the first window to the end:
    // otherwise every closed window unloads it and the next one loads it again.
    static const bool glLibraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    // The load is tried once per process, so after a failure later calls also end here.
    if (!glLibraryHeld) {
        error = std::string("the OpenGL ES library could not be loaded: ") + SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    RequestGlesContext();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.headless) flags |= SDL_WINDOW_HIDDEN;
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
    if (!impl->window) {
        error = std::string("the window could not be opened: ") + SDL_GetError();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    // The interval applies to the current context, hence after MakeCurrent. Headless windows never
    // wait for vsync, even when the option asks for it.
    SDL_GL_SetSwapInterval(options.vsync && !options.headless ? 1 : 0);
    SDL_DisplayMode mode{};
    const bool modeKnown = SDL_GetWindowDisplayMode(impl->window, &mode) == 0;
    // The interval is read back because the driver may refuse the requested one. A refresh rate of
    // 0 stands for unknown.
    Device::SetDisplayFacts(SDL_GL_GetSwapInterval(), modeKnown ? mode.refresh_rate : 0);
    auto window = std::unique_ptr<Window>(new Window(std::move(impl), options.headless));
    window->PublishScreenSize();
    return window;
}

// On a high-DPI display this can exceed LogicalWidth: a window 800 units wide may have 1600 pixels
// to draw.
int Window::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

int Window::LogicalWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return w;
}

int Window::LogicalHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return h;
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

// Screen works in drawable pixels, the same unit SdlInput converts pointer positions to.
void Window::PublishScreenSize() const { Screen::SetSize(DrawableWidth(), DrawableHeight()); }

// Returns false once SDL_QUIT was seen, but still drains the rest of the queue. Signals fields are
// written just when such an event arrives, so the caller should pass a fresh struct; if focus
// changes twice in one call, the last state wins.
bool Window::PumpEvents(SdlInput& input, Signals* signals) {
    Signals ignored;
    Signals& out = signals ? *signals : ignored;
    bool open = true;
    input.SetSizes(LogicalWidth(), LogicalHeight(), DrawableWidth(), DrawableHeight());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // Updated inside the loop so that pointer events queued after the resize are mapped
            // with the new size.
            input.SetSizes(LogicalWidth(), LogicalHeight(), DrawableWidth(), DrawableHeight());
            PublishScreenSize();
        }
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
            out.focusChanged = true;
            out.focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        }
        // Entering the background gives paused = true, and returning to the foreground gives
        // false.
        if (e.type == SDL_APP_DIDENTERBACKGROUND || e.type == SDL_APP_WILLENTERFOREGROUND) {
            out.pauseChanged = true;
            out.paused = e.type == SDL_APP_DIDENTERBACKGROUND;
        }
        bool isPointer = false;
        PointerEvent p = FromSdl(e, isPointer);
        if (isPointer) input.Handle(p);
    }
    return open;
}

WindowModule::WindowModule(std::unique_ptr<Window> window)
    : window_(std::move(window)), input_(std::make_unique<SdlInput>()) {}
WindowModule::~WindowModule() = default;

// Publishes the size again at engine start, so Screen matches this window before the first frame
// pumps events.
void WindowModule::OnEngineStart() { window_->PublishScreenSize(); }

void WindowModule::OnFrameBegin() {
    Window::Signals signals;
    bool open = window_->PumpEvents(*input_, &signals);
    Engine* engine = Engine::Current();
    // Without a current engine the pointer events have still reached Input, but focus, pause and
    // quit are dropped.
    if (!engine) return;
    if (signals.focusChanged) engine->SendApplicationFocus(signals.focused);
    if (signals.pauseChanged) engine->SendApplicationPause(signals.paused);
    // Quit is requested last, so focus and pause changes from the same frame are delivered before
    // it.
    if (!open) engine->RequestQuit();
}

}  // namespace engine
