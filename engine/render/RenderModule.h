#pragma once
// The render module: each frame it draws every enabled camera (by depth) into the surface the app handed
// it, then (in OnFrameEnd) saves a requested screenshot and presents. Modules added after it (the UI) draw
// over the same framebuffer in their OnRender, with the GL ES 3.0 context current on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/RenderSurface.h"

namespace engine {

class Camera;
class RenderQueue;

struct RenderStats {
    int drawCalls = 0;   // since the frame began
    int instances = 0;   // objects drawn
    int cameras = 0;
};

class RenderModule final : public Module {
public:
    // Draws into `surface`, whose context is current; null: no GL context, nothing is drawn. The surface is
    // used until the engine stops (the window behind it may close right after).
    explicit RenderModule(std::unique_ptr<RenderSurface> surface);
    ~RenderModule() override;

    void OnEngineStart() override;
    void OnEngineStop() override;
    void OnRender() override;
    void OnFrameEnd() override;

    // Draws one camera now, into its target (or the screen). For views drawn inside UI slots. Afterwards
    // the framebuffer and viewport are those of before; blend, depth, stencil, cull and scissor tests are
    // off, and no program or vertex array is bound.
    void RenderCamera(Camera& camera);
    // Saves the next presented frame (3D and UI) as a PNG; the error, if any, is logged.
    void RequestScreenshot(std::string path);
    // Whether the last requested screenshot was written.
    bool LastScreenshotWritten() const { return lastScreenshotWritten_; }

    int FramebufferWidth() const;
    int FramebufferHeight() const;
    const RenderStats& stats() const { return stats_; }
    // Reads the framebuffer now: RGBA8, row 0 at the bottom.
    std::vector<uint8_t> ReadFramebuffer() const;
    // Blocks until the GPU has finished every command given so far (benchmarks).
    void WaitForGpu() const;
    // Whether OnFrameEnd swaps buffers (the benchmark and tests may read before).
    void SetPresentEnabled(bool enabled) { presentEnabled_ = enabled; }

    static RenderModule* Current();

private:
    void DrawCamera(Camera& camera);
    void ReleaseGpuObjects();

    std::unique_ptr<RenderSurface> surface_;
    std::unique_ptr<RenderQueue> queue_;
    RenderStats stats_;
    std::string screenshotPath_;
    bool lastScreenshotWritten_ = false;
    bool presentEnabled_ = true;
    RenderModule* previous_ = nullptr;
};

// Counts GL contexts: GPU objects made under an older context are made again (tests open several). A
// context is there from the making of a render module with a surface until the engine stops.
namespace RenderDevice {
uint32_t Generation();
bool HasContext();
}  // namespace RenderDevice

}  // namespace engine
