/*
 * Draws quads with OpenGL ES 3 between a Begin and an End. Begin builds the GL objects on first
 * use or after a change of context, saves the caller's GL state, uploads the frame's vertices and
 * indices and binds what the quads need. Each Draw then picks a clip, a sprite and a range of
 * those indices. DrawCamera steps out of this state so that the render module can draw, then steps
 * back in. Draw, DrawCamera and End rely on a Begin that returned true, as they use its saved
 * state and buffers unchecked.
 */
#include "engine/render/QuadBatch.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GpuStream.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderModule.h"

namespace engine {

namespace {

// Turns pixels into clip space: on a screen 800 pixels wide, x = 200 gives 200 / 800 * 2 - 1 =
// -0.5. Shape and outline are passed flat, so the fragment stage gets one vertex's exact values
// rather than a blend.
const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in float aOutline;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
flat out float vOutline;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vOutline = aOutline;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes: the signed distance to a rounded rectangle, in local units; fwidth turns it into pixel coverage,
// so edges stay one pixel soft at any scale. Glyphs: the atlas holds distances with the edge at 0.5.
// Everything is computed outside branches so the derivatives are well defined.
const char* kFragmentShader = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
flat in float vOutline;
uniform sampler2D uAtlas;
uniform sampler2D uSprite;
out vec4 outColor;
void main() {
    vec2 q = abs(vUv) - vShape.xy + vShape.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    float w = max(fwidth(d), 1e-4);
    float shapeCoverage = clamp(0.5 - d / w, 0.0, 1.0);
    if (vOutline > 0.0) shapeCoverage *= clamp(0.5 + (d + vOutline) / w, 0.0, 1.0);
    float s = texture(uAtlas, vUv).r;
    float glyphCoverage = clamp((s - 0.5) / max(fwidth(s), 1e-4) + 0.5, 0.0, 1.0);
    vec4 sprite = texture(uSprite, vUv);
    vec4 c = vColor;
    if (vShape.w < 0.5) c.a *= shapeCoverage;
    else if (vShape.w < 1.5) c.a *= glyphCoverage;
    else c *= sprite;
    if (c.a <= 0.0) discard;
    outColor = c;
}
)";

// The GL state the quads change, put back afterwards (the render module caches its own state).
struct SavedState {
    GLboolean depth = GL_FALSE, cull = GL_FALSE, blend = GL_FALSE, stencil = GL_FALSE, scissor = GL_FALSE;
    GLint viewport[4] = {}, blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;

    // Has to run before BeginState, or Restore would put back the quads' own settings.
    void Capture() {
        depth = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        blend = glIsEnabled(GL_BLEND);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    }
    // May run several times for one Capture, as DrawCamera and End both call it. The texture unit,
    // vertex array and program are not captured: they go back to unit 0 and to none.
    void Restore() const {
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(0);
        glUseProgram(0);
        set(GL_DEPTH_TEST, depth);
        set(GL_CULL_FACE, cull);
        set(GL_BLEND, blend);
        set(GL_STENCIL_TEST, stencil);
        set(GL_SCISSOR_TEST, scissor);
        glBlendFuncSeparate(blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
};

}  // namespace

struct QuadBatch::State {
    uint32_t generation = 0;  // of the GL context the objects below belong to
    // Kept until the next context, so a program that can't be made is compiled and logged once,
    // not every frame.
    bool failed = false;
    GLuint program = 0, vao = 0;
    GLint screenLocation = -1;
    GLuint atlas = 0;
    // Starts at 0 in a fresh State, so after a context change an atlas with any other version is
    // uploaded again.
    uint32_t atlasVersion = 0;
    std::unique_ptr<StreamBuffer> vertices, indices;
    size_t indexBase = 0;  // byte offset of this frame's indices
    Vector2 screenSize{0.0f};
    SavedState saved;

    bool Create();
    void UploadAtlas(const QuadAtlas& source);
    void BindVertices(size_t base);
    void BeginState();
};

bool QuadBatch::State::Create() {
    std::string error;
    program = gl::CompileProgram(kVertexShader, kFragmentShader, "Hidden/Quads", error);
    if (!program) {
        Log::Error("[Render] {}", error);
        return false;
    }
    screenLocation = glGetUniformLocation(program, "uScreen");
    glUseProgram(program);
    // A sampler's unit is stored in the program, so setting it once is enough, but the program
    // must be in use at that moment. BeginState binds the atlas to unit 0 and Draw the sprite to
    // unit 1.
    glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
    glUniform1i(glGetUniformLocation(program, "uSprite"), 1);
    glUseProgram(0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // The vertex array remembers the enabled flags. The pointers wait for BindVertices, since
    // their offset depends on each frame's upload.
    for (GLuint location = 0; location < 5; ++location) glEnableVertexAttribArray(location);
    glBindVertexArray(0);
    vertices = std::make_unique<StreamBuffer>(GL_ARRAY_BUFFER);
    indices = std::make_unique<StreamBuffer>(GL_ELEMENT_ARRAY_BUFFER);
    glGenTextures(1, &atlas);
    return true;
}

void QuadBatch::State::UploadAtlas(const QuadAtlas& source) {
    if (source.version == atlasVersion) return;
    glBindTexture(GL_TEXTURE_2D, atlas);
    // Rows are packed at one byte per pixel. With GL's default alignment of 4, a row 30 pixels
    // wide would be read as 32 bytes and each following row would be shifted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, source.width, source.height, 0, GL_RED, GL_UNSIGNED_BYTE, source.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlasVersion = source.version;
}

// Points the vertex array at this frame's vertices, which start `base` bytes into the bound buffer.
void QuadBatch::State::BindVertices(size_t base) {
    constexpr GLsizei stride = sizeof(QuadVertex);
    auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, uv)));
    // Normalised bytes: 255 reaches the shader as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(QuadVertex, color)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, shape)));
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(QuadVertex, outline)));
}

// Shared by Begin and by DrawCamera's return. Binding the vertex array brings back its attribute
// pointers and index buffer, so nothing has to be uploaded again.
void QuadBatch::State::BeginState() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so that an opaque target stays opaque: 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, static_cast<GLsizei>(screenSize.x), static_cast<GLsizei>(screenSize.y));
    glUseProgram(program);
    glUniform2f(screenLocation, screenSize.x, screenSize.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBindVertexArray(vao);
}

QuadBatch::QuadBatch() : state_(std::make_unique<State>()) {}
QuadBatch::~QuadBatch() = default;  // the program, vertex array and atlas die with their context

bool QuadBatch::Begin(const std::vector<QuadVertex>& vertices, const std::vector<uint32_t>& indices,
                      const Vector2& screenSize, const QuadAtlas& atlas) {
    if (!RenderDevice::HasContext()) return false;
    State& s = *state_;
    uint32_t generation = RenderDevice::Generation();
    if (s.generation != generation) {
        // Objects of an older context died with it.
        s = State{};
        s.failed = !s.Create();
        s.generation = generation;
    }
    if (s.failed) return false;

    s.saved.Capture();
    s.screenSize = screenSize;
    glActiveTexture(GL_TEXTURE0);
    s.UploadAtlas(atlas);
    s.BeginState();
    // Comes after BeginState because the bound vertex array records the pointers and the index
    // buffer. The upload is evaluated first, as BindVertices needs both its offset and its buffer.
    s.BindVertices(s.vertices->Upload(vertices.data(), vertices.size() * sizeof(QuadVertex)));
    s.indexBase = s.indices->Upload(indices.data(), indices.size() * sizeof(uint32_t));
    return true;
}

// Sets or switches off the clip on every call, so that one run's clip doesn't carry over to the
// next.
void QuadBatch::Draw(uint32_t firstIndex, uint32_t count, Texture* sprite, const RectInt* clip) {
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip->x, clip->y, clip->width, clip->height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, (sprite ? sprite : Texture::White())->GetNativeHandle());
    // A byte offset into the index buffer: with indexBase 4096 and firstIndex 6 it is 4096 + 6 * 4
    // = 4120.
    size_t offset = state_->indexBase + static_cast<size_t>(firstIndex) * sizeof(uint32_t);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(offset));
}

// Restore unbinds the quads' vertex array first, so that an index buffer bound while the camera
// draws isn't recorded in it.
void QuadBatch::DrawCamera(Camera& camera) {
    state_->saved.Restore();
    if (RenderModule* renderer = RenderModule::Current()) renderer->RenderCamera(camera);
    state_->BeginState();
}

void QuadBatch::End() { state_->saved.Restore(); }

}  // namespace engine
