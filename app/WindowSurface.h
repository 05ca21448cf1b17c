#pragma once
// The game's window as the surface the renderer draws into. Header-only, so that the tests and benchmarks
// that draw offscreen open their window and renderer the way the game does.
#include <memory>
#include <string>

#include "engine/platform/Window.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderSurface.h"

namespace app {

class WindowSurface final : public engine::RenderSurface {
public:
    explicit WindowSurface(engine::Window& window) : window_(window) {}
    int DrawableWidth() const override { return window_.DrawableWidth(); }
    int DrawableHeight() const override { return window_.DrawableHeight(); }
    void Present() override { window_.SwapBuffers(); }

private:
    engine::Window& window_;
};

// The window module (events, input, screen size) and the render module on its window, to be added to the
// engine in this order. Empty, with `error`, when no window or context could be made.
struct WindowAndRenderer {
    std::unique_ptr<engine::WindowModule> window;
    std::unique_ptr<engine::RenderModule> renderer;
};

inline WindowAndRenderer CreateWindowAndRenderer(const engine::WindowOptions& options, std::string& error) {
    WindowAndRenderer out;
    std::unique_ptr<engine::Window> window = engine::Window::Create(options, error);
    if (!window) return out;
    auto surface = std::make_unique<WindowSurface>(*window);
    out.window = std::make_unique<engine::WindowModule>(std::move(window));
    out.renderer = std::make_unique<engine::RenderModule>(std::move(surface));
    return out;
}

}  // namespace app
