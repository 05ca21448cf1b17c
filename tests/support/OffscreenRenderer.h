#pragma once
// An offscreen window of the given size and the render module on it, added to a test's engine; the
// renderer draws without presenting, so tests read back exactly what it drew.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/WindowSurface.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderModule.h"

namespace testing_support {

// Where a test keeps its pictures for review: test-output/<area> next to the test program (the build tree),
// made if need be.
inline std::filesystem::path ScreenshotDir(const char* area) {
    std::error_code ignored;
    const std::filesystem::path dir =
        std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / "test-output" / area;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

struct OffscreenRenderer {
    engine::WindowModule* window = nullptr;
    engine::RenderModule* renderer = nullptr;  // null (and `error` set) when no GL context could be made
    std::string error;
};

inline OffscreenRenderer AddOffscreenRenderer(engine::Engine& engine, int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // no display needed, also when run by hand
    engine::WindowOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    options.vsync = false;
    OffscreenRenderer out;
    auto modules = app::CreateWindowAndRenderer(options, out.error);
    if (!modules.window || !modules.renderer) return out;
    out.window = engine.AddModule(std::move(modules.window));
    out.renderer = engine.AddModule(std::move(modules.renderer));
    out.renderer->SetPresentEnabled(false);
    return out;
}

}  // namespace testing_support
