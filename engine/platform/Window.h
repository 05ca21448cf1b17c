#pragma once
// The game's window and its GL ES 3.0 context (SDL inside). Headless runs use SDL's offscreen video driver,
// which still gives a real context, so rendering works with no display.
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

class SdlInput;

struct WindowOptions {
    std::string title;  // the app names its window
    int width = 540;   // portrait by default
    int height = 960;
    bool resizable = true;
    bool headless = false;
    bool vsync = true;
};

class Window {
public:
    // Opens the window and makes its context current on this thread; null (and `error`) when it cannot.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The size of the framebuffer in pixels (may differ from the window's size on high-density screens).
    int DrawableWidth() const;
    int DrawableHeight() const;
    // The size in window coordinates, in which the mouse is reported.
    int LogicalWidth() const;
    int LogicalHeight() const;
    bool Headless() const { return headless_; }

    void MakeCurrent();
    void SwapBuffers();
    // What the window's events said besides pointer input.
    struct Signals {
        bool focusChanged = false;
        bool focused = true;
        bool pauseChanged = false;  // the app went to or came back from the background (phones)
        bool paused = false;
    };
    // Reads the pending window events: pointer events go to `input`; a resize updates Screen.
    // Returns false once the user asked to close the window.
    bool PumpEvents(SdlInput& input, Signals* signals = nullptr);
    // Sets Screen's size to the framebuffer's: the one place the platform writes it.
    void PublishScreenSize() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl, bool headless);
    std::unique_ptr<Impl> impl_;
    bool headless_ = false;
};

// Pumps the window's events at the start of every frame (before Input applies them) and keeps Screen's size
// in step with the framebuffer; closing the window asks the engine to quit. Focus changes and going to the
// background reach components as OnApplicationFocus and OnApplicationPause.
class WindowModule final : public Module {
public:
    explicit WindowModule(std::unique_ptr<Window> window);
    ~WindowModule() override;

    Window& window() { return *window_; }
    SdlInput& input() { return *input_; }

    void OnEngineStart() override;
    void OnFrameBegin() override;

private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<SdlInput> input_;
};

}  // namespace engine
