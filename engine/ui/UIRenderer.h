#pragma once
// Draws UI meshes with OpenGL ES 3 (one shader for shapes, glyphs and sprites; one draw call per batch).
// Internal to the UI module; GL types stay in the .cpp file.
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Draws over the current framebuffer; returns the number of draw calls (0 without a GL context).
    int Draw(const UIMesh& mesh, const Vector2& screenSize);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
