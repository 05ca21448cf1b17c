#pragma once
// What the renderer draws into. The app makes it (the game's window) and hands it to the render module,
// which never opens a window of its own. Its GL ES 3.0 context is current on the main thread from before
// the render module is made until the engine stops.
namespace engine {

class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    // The size of the framebuffer in pixels.
    virtual int DrawableWidth() const = 0;
    virtual int DrawableHeight() const = 0;
    // Shows the frame drawn so far.
    virtual void Present() = 0;
};

}  // namespace engine
