/*
 * Draws a finished UI mesh with OpenGL ES, using one program for shapes, glyphs and sprites. Draw
 * creates the GL objects on first use and again whenever the context generation changes, refreshes
 * the glyph atlas texture if its version moved, uploads the vertices and indices, and then issues
 * the batches in order. State owns the objects tied to the context, while SavedState and
 * BeginUIState switch between the caller's GL settings and the UI's. That switch also happens
 * around camera batches, which the render module draws in the middle of the sequence.
 */
#include "engine/ui/UIRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

namespace engine {

namespace {

// Positions arrive in pixels with the origin at the bottom left and are mapped to clip space: on a
// 1080 wide screen x 0 gives -1, 540 gives 0 and 1080 gives 1. Shape and outline are flat, so they
// are taken from one vertex of a triangle and should be equal across a quad.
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

// Returns 0 after logging the compiler's message, which is cut to fit the buffer. Zero is never a
// valid shader name, so the caller can test for it.
GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error("UI shader does not compile: {}", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The members belong to a single GL context and mean nothing in another one, which is why they are
// replaced together.
struct UIRenderer::State {
    uint32_t generation = 0;  // of the GL context the objects below belong to
    bool failed = false;
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
    GLint screenLocation = -1;
    GLuint atlas = 0;
    uint32_t atlasVersion = 0;
    int atlasHeight = 0;
    GLuint white = 0;

    bool Create();
    void UploadAtlas();
    GLuint SpriteTextureFor(const Sprite* sprite);
};

// Starts from a blank State, dropping old names without deleting them, because they belong to a
// context that is gone. This also zeroes atlasVersion, so any non-zero atlas version counts as new
// and is uploaded again.
bool UIRenderer::State::Create() {
    *this = State{};
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    // Both shaders are compiled before either is checked, so errors in both are logged at once.
    if (!vs || !fs) return false;
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting attached shaders just marks them; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Error("UI shader does not link");
        return false;
    }
    screenLocation = glGetUniformLocation(program, "uScreen");
    // glUniform1i acts on the program in use, so this must come first. The units are stored in the
    // program and must match Draw, which binds the atlas to unit 0 and the sprite to unit 1.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
    glUniform1i(glGetUniformLocation(program, "uSprite"), 1);

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // The vertex array records the attribute layout and the index buffer binding, so later draws
    // only need to bind it. Each offset must follow UIVertex, and each location the vertex shader.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    constexpr GLsizei stride = sizeof(UIVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    // Normalised bytes: 255 reaches the shader as 1.0 and 128 as about 0.5.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UIVertex, color)));
    // x and y are the half size, z the corner radius, and w the kind: below 0.5 a shape, below 1.5
    // a glyph, otherwise a sprite. With half size 50 by 20 and radius 4, the local point (50, 0)
    // gives q = (4, -16) and distance 4 - 4 = 0, which is half coverage, exactly on the edge.
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, shape)));
    // A value above 0 keeps just a ring of that width inside the edge; 0 fills the shape.
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, outline)));
    glBindVertexArray(0);

    // Bound for batches without a sprite texture; multiplying by opaque white leaves the vertex
    // colour unchanged. The filters must be set because GL's default minifying filter expects
    // mipmaps, and this texture has a single level.
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &atlas);
    return true;
}

// Binds to whichever texture unit is active, so the caller selects unit 0 first. The whole image
// is specified anew, which also covers a change of atlas size.
void UIRenderer::State::UploadAtlas() {
    const GlyphAtlas& shared = GlyphAtlas::Shared();
    if (shared.version() == atlasVersion) return;
    glBindTexture(GL_TEXTURE_2D, atlas);
    // Rows are one byte per pixel without padding. With GL's default alignment of 4, a width of
    // 510 would be read as 512 bytes per row and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, shared.width(), shared.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 shared.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlasVersion = shared.version();
}

GLuint UIRenderer::State::SpriteTextureFor(const Sprite* sprite) {
    if (!sprite || !sprite->Textured()) return white;
    return sprite->texture->GetNativeHandle();
}

// No GL call is made here, so a renderer can be constructed before a context exists.
UIRenderer::UIRenderer() : state_(std::make_unique<State>()) {}
UIRenderer::~UIRenderer() = default;  // GL objects die with their context

namespace {

// The GL state the UI changes, put back afterwards (the render module caches its own state).
struct SavedState {
    GLboolean depth, cull, blend, stencil, scissor;
    GLint viewport[4], blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha;

    // Captures the state on construction, so it has to be created before the UI changes anything.
    SavedState() {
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
    // Program and vertex array are unbound and unit 0 is selected; the capabilities, blend factors
    // and viewport go back to the captured values. It is const and can run repeatedly, once per
    // camera batch and once at the end.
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

// Sets up everything the batch loop relies on except the scissor and sprite texture, which are
// chosen per batch. It runs again after a camera view because the state may then be entirely
// different.
void BeginUIState(GLuint program, GLint screenLocation, GLuint vao, GLuint atlas, const Vector2& screenSize) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending over an opaque target keeps it opaque: 0.5 over
    // 1.0 gives 0.5 + 0.5 = 1.0, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, static_cast<GLsizei>(screenSize.x), static_cast<GLsizei>(screenSize.y));
    glUseProgram(program);
    glUniform2f(screenLocation, screenSize.x, screenSize.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBindVertexArray(vao);
}

void ApplyClip(const UIBatch& batch) {
    if (!batch.clipped) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Rounds outwards to whole pixels: x 10.4 with width 20.2 ends at 30.6 and becomes x 10, width
    // 21. The size is held at 0 or more because glScissor rejects negative values; an empty
    // scissor lets nothing through.
    auto x0 = static_cast<GLint>(std::floor(batch.clip.x)), y0 = static_cast<GLint>(std::floor(batch.clip.y));
    auto x1 = static_cast<GLint>(std::ceil(batch.clip.x + batch.clip.width));
    auto y1 = static_cast<GLint>(std::ceil(batch.clip.y + batch.clip.height));
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

}  // namespace

int UIRenderer::Draw(const UIMesh& mesh, const Vector2& screenSize) {
    if (mesh.batches.empty()) return 0;
    if (!RenderDevice::HasContext()) return 0;
    State& s = *state_;
    uint32_t generation = RenderDevice::Generation();
    // The generation is stored after Create, which resets it. A failure is remembered too, so a
    // broken shader is not compiled again every frame but is retried in the next context.
    if (s.generation != generation) {
        bool ok = s.Create();
        s.generation = generation;
        s.failed = !ok;
    }
    if (s.failed) return 0;

    SavedState saved;
    glActiveTexture(GL_TEXTURE0);
    s.UploadAtlas();
    BeginUIState(s.program, s.screenLocation, s.vao, s.atlas, screenSize);
    // The array buffer binding is not part of the vertex array, so it is bound explicitly; the
    // index upload below goes to the buffer that the vertex array holds.
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(UIVertex)),
                 mesh.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STREAM_DRAW);

    int drawCalls = 0;
    for (const UIBatch& batch : mesh.batches) {
        if (batch.camera) {
            // A 3D view in the middle of the UI: the render module draws it with its own state.
            saved.Restore();
            // Without a current render module the view is skipped and the UI carries on.
            if (RenderModule* renderer = RenderModule::Current()) renderer->RenderCamera(*batch.camera);
            BeginUIState(s.program, s.screenLocation, s.vao, s.atlas, screenSize);
            continue;
        }
        ApplyClip(batch);
        // Selected for every batch because BeginUIState goes back to unit 0 after a camera view.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, s.SpriteTextureFor(batch.sprite));
        // With an index buffer bound, the last argument is a byte offset: firstIndex 6 starts at
        // byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(batch.firstIndex) * sizeof(uint32_t)));
        ++drawCalls;
    }
    saved.Restore();
    return drawCalls;
}

}  // namespace engine
