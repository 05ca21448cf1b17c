#pragma once
// Screen-space quads drawn over the frame, for the UI. One program shades three kinds of vertex: a
// signed-distance rounded rectangle, a signed-distance glyph from an 8-bit atlas, and a sprite's texture.
// A frame's quads are uploaded once; each Draw is one call over a run of indices sharing a sprite texture
// and a clip. GL types stay in the .cpp file.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera;

// How the fragment stage shades a vertex.
enum class QuadShade : uint8_t {
    Shape = 0,   // signed-distance rounded rectangle; uv is the offset from the shape's centre
    Glyph = 1,   // signed-distance glyph from the atlas
    Sprite = 2,  // texture colour
};

struct QuadVertex {
    Vector2 position;  // screen pixels, origin at the bottom left
    Vector2 uv;
    uint32_t color;    // RGBA8, straight alpha
    // Shape: half width, half height, corner radius; w is the QuadShade.
    Vector4 shape;
    float outline = 0;  // Shape: above 0, only a band this wide inside the edge is drawn
};

// The glyph atlas: one byte per pixel, the glyph's edge at 128. Uploaded again when the version changes.
struct QuadAtlas {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    uint32_t version = 0;
};

class QuadBatch {
public:
    QuadBatch();
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Uploads the frame's quads and sets GL up to draw them over the screen's framebuffer. False, and
    // nothing to draw, without a GL context or when the program cannot be made.
    bool Begin(const std::vector<QuadVertex>& vertices, const std::vector<uint32_t>& indices,
               const Vector2& screenSize, const QuadAtlas& atlas);
    // Draws `count` indices from `firstIndex`; sprite vertices sample `sprite` (white when null). Clipped
    // to `clip` (framebuffer pixels) when given.
    void Draw(uint32_t firstIndex, uint32_t count, Texture* sprite, const RectInt* clip);
    // Draws a camera's view (with the render module's own state) between quads.
    void DrawCamera(Camera& camera);
    // Puts back the GL state Begin changed.
    void End();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
