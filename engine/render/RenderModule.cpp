/*
 * Draws the scene's cameras with OpenGL ES and owns the surface they are shown on. OnRender clears
 * the screen if needed and runs DrawCamera for each camera: it sets the target, viewport and
 * global shader values, then RenderQueue gathers the visible meshes, sorts them and draws them in
 * instanced batches, and particles follow. OnFrameEnd takes a pending screenshot and presents. GPU
 * objects carry the generation of their context, which each new module raises, so handles from an
 * older context are recognised and dropped. Without a surface, or once it is released, the drawing
 * calls return early.
 */
#include "engine/render/RenderModule.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuStream.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Raised by each RenderModule constructor, so a real context is never generation 0, the value that
// default-made holders start with.
uint32_t gGeneration = 0;
bool gHasContext = false;
RenderModule* gCurrent = nullptr;

// Names not listed here, "Always" among them, give GL_ALWAYS, so the test passes.
GLenum Comparison(const std::string& name) {
    if (name == "Never") return GL_NEVER;
    if (name == "Less") return GL_LESS;
    if (name == "Equal") return GL_EQUAL;
    if (name == "LEqual") return GL_LEQUAL;
    if (name == "Greater") return GL_GREATER;
    if (name == "NotEqual") return GL_NOTEQUAL;
    if (name == "GEqual") return GL_GEQUAL;
    return GL_ALWAYS;
}

// The Sat forms stop at the ends of the range and the Wrap forms go round: in an 8-bit stencil,
// 255 stays 255 with IncrSat and becomes 0 with IncrWrap. Any other name keeps the stored value.
GLenum StencilOp(const std::string& name) {
    if (name == "Zero") return GL_ZERO;
    if (name == "Replace") return GL_REPLACE;
    if (name == "IncrSat") return GL_INCR;
    if (name == "DecrSat") return GL_DECR;
    if (name == "Invert") return GL_INVERT;
    if (name == "IncrWrap") return GL_INCR_WRAP;
    if (name == "DecrWrap") return GL_DECR_WRAP;
    return GL_KEEP;
}

int StencilReference(const Shader& shader, const Material* material) {
    const StencilDecl& s = shader.stencil;
    if (material && !s.refProperty.empty()) {
        if (const MaterialValue* v = material->FindValue(Shader::PropertyToID(s.refProperty)))
            return static_cast<int>(v->vector.x + 0.5f);
        if (const ShaderPropertyDecl* decl = shader.FindProperty(s.refProperty))
            return static_cast<int>(decl->value.x + 0.5f);
    }
    return s.ref;
}

struct SharedObjects {
    uint32_t generation = 0;
    GLuint blitProgram = 0;
    GLint blitTexture = -1;
    GLuint emptyVao = 0;
};
SharedObjects gShared;

// Handles of another generation are forgotten without being deleted: in the current context the
// same numbers could name other objects.
SharedObjects& Shared() {
    if (gShared.generation != gGeneration) gShared = SharedObjects{gGeneration};
    return gShared;
}

// Makes one triangle from the vertex index alone: indices 0, 1 and 2 give p = (0,0), (2,0) and
// (0,2), thus the corners (-1,-1), (3,-1) and (-1,3). These cover the whole viewport, and the
// visible part has texture coordinates from 0 to 1.
const char* kBlitVertex = R"(#version 300 es
out vec2 v_UV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kBlitFragment = R"(#version 300 es
precision mediump float;
in vec2 v_UV;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_UV); }
)";

}  // namespace

namespace RenderDevice {
uint32_t Generation() { return gGeneration; }
bool HasContext() { return gHasContext; }
}  // namespace RenderDevice

void ApplyRenderState(const Shader& shader, const Material* material) {
    if (shader.blend == "Off") {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // Any blend name other than "Off" and "Additive" gets ordinary alpha blending.
        glBlendFunc(GL_SRC_ALPHA, shader.blend == "Additive" ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    // Stays enabled even for shaders whose comparison passes everything, since GL writes no depth
    // while the depth test is disabled.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(Comparison(shader.zTest));
    glDepthMask(shader.zWrite ? GL_TRUE : GL_FALSE);
    if (shader.cull == "Off") {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(shader.cull == "Front" ? GL_FRONT : GL_BACK);
    }
    GLboolean color = shader.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);
    const StencilDecl& s = shader.stencil;
    if (s.enabled) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(Comparison(s.comp), StencilReference(shader, material), static_cast<GLuint>(s.readMask));
        glStencilOp(StencilOp(s.fail), StencilOp(s.zFail), StencilOp(s.pass));
        glStencilMask(static_cast<GLuint>(s.writeMask));
    } else {
        glDisable(GL_STENCIL_TEST);
        // The mask also governs glClear, so a narrow mask left by an earlier shader would keep a
        // later stencil clear from reaching all bits.
        glStencilMask(0xFF);
    }
}

// DrawCamera and OnRender call this before clearing as well as after drawing: glClear obeys the
// colour, depth and stencil masks and the scissor, so leftovers from a shader would leave parts of
// the target uncleared.
void ResetRenderState() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Draws into whichever framebuffer and viewport the caller has set. The program is made on first
// use; if that fails, the handle stays 0 and the next call tries again.
void DrawFullScreenTexture(uint32_t texture) {
    SharedObjects& s = Shared();
    if (!s.blitProgram) {
        std::string error;
        s.blitProgram = gl::CompileProgram(kBlitVertex, kBlitFragment, "Hidden/Blit", error);
        if (!s.blitProgram) {
            Log::Error("[Render] {}", error);
            return;
        }
        s.blitTexture = glGetUniformLocation(s.blitProgram, "_MainTex");
        glGenVertexArrays(1, &s.emptyVao);
    }
    ResetRenderState();
    glUseProgram(s.blitProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(s.blitTexture, 0);
    glBindVertexArray(s.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

void ReleaseSharedGpuObjects() {
    // Deletes only when the handles belong to the current generation and its context still exists.
    // Otherwise the record is just emptied.
    if (gShared.generation != gGeneration || !RenderDevice::HasContext()) {
        gShared = SharedObjects{};
        return;
    }
    if (gShared.blitProgram) glDeleteProgram(gShared.blitProgram);
    if (gShared.emptyVao) glDeleteVertexArrays(1, &gShared.emptyVao);
    gShared = SharedObjects{};
}

// Gives the axis-aligned box around the transformed one. Taking absolute values makes each local
// axis add its full reach: extents (1, 2, 3) turned 90 degrees about Z become (2, 1, 3).
Bounds WorldBounds(const Bounds& local, const Matrix4x4& m) {
    Bounds world;
    world.center = Vector3(m * Vector4(local.center, 1.0f));
    world.extents = glm::abs(Vector3(m[0])) * local.extents.x + glm::abs(Vector3(m[1])) * local.extents.y +
                    glm::abs(Vector3(m[2])) * local.extents.z;
    return world;
}

// The six planes of a view-projection matrix, facing inwards.
class Frustum {
public:
    // A point is inside when -w <= x, y, z <= w in clip space, so each plane is the matrix's last
    // row plus or minus another row. The matrix is indexed by column first, hence m[column][i] to
    // collect row i. The planes aren't normalised, which Sees allows for.
    explicit Frustum(const Matrix4x4& m) {
        Vector4 row[4];
        for (int i = 0; i < 4; ++i) row[i] = Vector4(m[0][i], m[1][i], m[2][i], m[3][i]);
        planes_[0] = row[3] + row[0];
        planes_[1] = row[3] - row[0];
        planes_[2] = row[3] + row[1];
        planes_[3] = row[3] - row[1];
        planes_[4] = row[3] + row[2];
        planes_[5] = row[3] - row[2];
    }
    // Rejects a box only if it lies wholly behind one plane; a box near a corner of the view may
    // pass though it is outside. Both sides of the comparison scale with the plane's length, so no
    // normalising is needed. For the plane x >= -5 and a box reaching 2, a centre at -6 gives -1,
    // not below -2, and is kept; a centre at -8 gives -3 and is dropped.
    bool Sees(const Bounds& b) const {
        for (const Vector4& p : planes_) {
            Vector3 n(p);
            float reach = glm::dot(b.extents, glm::abs(n));
            if (glm::dot(n, b.center) + p.w < -reach) return false;
        }
        return true;
    }

private:
    Vector4 planes_[6];
};

// One camera's draw list: items sorted so that equal shader, material and mesh sit together, then drawn
// as instanced batches.
class RenderQueue {
public:
    struct Item {
        int queue;
        Shader* shader;
        Material* material;
        Mesh* mesh;
        // Points at the matrix instead of copying it, so the matrix must stay in place from Gather
        // until Draw has copied it.
        const Matrix4x4* model;
        float distance;  // from the camera, for transparent items
    };

    // Refills the list for one camera. Each material of a renderer adds an item for the whole
    // mesh, so a renderer with two materials draws its mesh twice.
    void Gather(const Camera& camera, const Matrix4x4& viewProjection) {
        items_.clear();
        Vector3 eye = camera.transform()->Position();
        Frustum frustum(viewProjection);
        for (MeshRenderer* r : MeshRenderer::Enabled()) {
            GameObject* go = r->gameObject();
            if (!go || !camera.CullsLayer(go->Layer())) continue;
            Mesh* mesh = r->mesh();
            if (!mesh || mesh->IndexCount() == 0) continue;
            const Matrix4x4& model = r->transform()->LocalToWorldMatrix();
            if (!frustum.Sees(WorldBounds(mesh->bounds(), model))) continue;
            const auto& materials = r->sharedMaterials();
            if (materials.empty()) {
                Add(nullptr, mesh, model, eye);
                continue;
            }
            for (Material* m : materials) Add(m, mesh, model, eye);
        }
        // Below queue 3000 the order favours grouping: items with equal shader, material and mesh
        // become neighbours, which Draw needs to batch them. From 3000 on, distance comes first
        // because blending depends on order, even if that splits batches: material A at 9 and 5
        // with B at 7 between them takes three draws.
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.queue >= 3000) return a.distance > b.distance;  // far to near
            if (a.shader != b.shader) return a.shader < b.shader;
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.distance < b.distance;  // near to far, so that hidden fragments fail the depth test early
        });
    }

    // Uploads all matrices at once in sorted order, so a batch is just a byte range in the buffer.
    // If items 0 to 2 match and item 3 differs, the second batch starts at base + 3 *
    // sizeof(Matrix4x4).
    void Draw(RenderStats& stats) {
        if (items_.empty()) return;
        matrices_.clear();
        matrices_.reserve(items_.size());
        for (const Item& item : items_) matrices_.push_back(*item.model);
        size_t base = instances_.Upload(matrices_.data(), matrices_.size() * sizeof(Matrix4x4));

        Shader* boundShader = nullptr;
        size_t begin = 0;
        while (begin < items_.size()) {
            size_t end = begin + 1;
            const Item& first = items_[begin];
            while (end < items_.size() && items_[end].shader == first.shader &&
                   items_[end].material == first.material && items_[end].mesh == first.mesh &&
                   items_[end].queue == first.queue)
                ++end;
            DrawBatch(first, base + begin * sizeof(Matrix4x4), end - begin, boundShader, instances_.buffer());
            stats.drawCalls += 1;
            stats.instances += static_cast<int>(end - begin);
            begin = end;
        }
        glBindVertexArray(0);
    }

private:
    void Add(Material* material, Mesh* mesh, const Matrix4x4& model, const Vector3& eye) {
        Shader* shader = material ? material->shader() : Shader::Fallback();
        // Unsupported shaders are swapped for the fallback before sorting, so the item gets the
        // fallback's queue. With their material cleared too, such items can share a batch when
        // their meshes match.
        if (!shader->IsSupported()) shader = Shader::Fallback();
        if (shader == Shader::Fallback()) material = nullptr;  // drawn magenta, whatever it held
        // Measured to the object's origin, the matrix's translation column, not to the centre of
        // its bounds.
        float distance = glm::length(Vector3(model[3]) - eye);
        items_.push_back({shader->queue, shader, material, mesh, &model, distance});
    }

    void DrawBatch(const Item& item, size_t firstByte, size_t count, Shader*& boundShader, GLuint instances) {
        Shader::Program* program = item.shader->GetProgram();
        if (!program) return;
        // The program is switched only when the shader changes, but render state and uniforms are
        // applied for every batch, since the material may differ under the same shader.
        if (boundShader != item.shader) {
            glUseProgram(program->id);
            boundShader = item.shader;
        }
        ApplyRenderState(*item.shader, item.material);
        ApplyUniforms(*item.shader, *program, item.material);
        item.mesh->Bind();
        // Attribute pointers take the buffer bound to GL_ARRAY_BUFFER when they are set, so the
        // instance buffer is bound after the mesh and before the loop.
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        // A matrix attribute takes four locations, one per column, here 3 to 6. The divisor of 1
        // moves them on once per instance instead of once per vertex. The offsets are set anew for
        // each batch because ES 3.0 draws have no base instance.
        for (GLuint column = 0; column < 4; ++column) {
            GLuint location = 3 + column;
            glEnableVertexAttribArray(location);
            size_t offset = firstByte + column * sizeof(Vector4);
            glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4), reinterpret_cast<void*>(offset));
            glVertexAttribDivisor(location, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, item.mesh->IndexCount(), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(count));
    }

    std::vector<Item> items_;
    std::vector<Matrix4x4> matrices_;
    StreamBuffer instances_{GL_ARRAY_BUFFER};
};

// --- RenderModule -----------------------------------------------------------------------------

RenderModule::RenderModule(std::unique_ptr<RenderSurface> surface)
    : surface_(std::move(surface)), queue_(std::make_unique<RenderQueue>()) {
    // A null surface still raises the generation but leaves the module without a context, and the
    // drawing calls check for that.
    ++gGeneration;
    gHasContext = surface_ != nullptr;
    previous_ = gCurrent;
    gCurrent = this;
}

RenderModule::~RenderModule() {
    ReleaseGpuObjects();
    if (gCurrent == this) gCurrent = previous_;
}

// The context may end as soon as the engine stops (modules go in the order they were added, the window
// first): the GPU objects go now, and nothing made afterwards touches GL.
void RenderModule::OnEngineStop() { ReleaseGpuObjects(); }

// Does its work once: the surface is gone afterwards, so the destructor's call after OnEngineStop
// returns at once. The surface goes after the GPU objects, and the context flag is cleared last
// because ReleaseSharedGpuObjects reads it to decide whether to delete. The queue is replaced, not
// set to null, so the pointer stays usable.
void RenderModule::ReleaseGpuObjects() {
    if (!surface_) return;
    queue_ = std::make_unique<RenderQueue>();
    GpuFrames::Release();
    ReleaseSharedGpuObjects();
    surface_.reset();
    if (gCurrent == this) gHasContext = false;
}

RenderModule* RenderModule::Current() { return gCurrent; }

void RenderModule::OnEngineStart() {
    if (!RenderDevice::HasContext()) return;
    Log::Info("[Render] OpenGL ES context: {} ({})", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

int RenderModule::FramebufferWidth() const { return surface_ ? surface_->DrawableWidth() : Screen::width(); }
int RenderModule::FramebufferHeight() const { return surface_ ? surface_->DrawableHeight() : Screen::height(); }

void RenderModule::OnRender() {
    // Reset even without a context, so old counts don't linger. Cameras drawn later through
    // RenderCamera add to the same counts.
    stats_ = {};
    if (!RenderDevice::HasContext()) return;
    int w = FramebufferWidth(), h = FramebufferHeight();
    std::vector<Camera*> cameras = Camera::allCameras();

    // Where no camera clears the screen first, start the frame from black.
    auto firstOnScreen = std::find_if(cameras.begin(), cameras.end(), [](Camera* c) { return !c->targetTexture; });
    // The black clear is skipped only if the first camera on the screen covers all of it and
    // clears colour. With a rect of (0, 0, 0.5, 1), for example, the right half would otherwise
    // keep old contents.
    bool screenCleared = firstOnScreen != cameras.end() && (*firstOnScreen)->rect == Vector4(0, 0, 1, 1) &&
                         ((*firstOnScreen)->clearFlags == CameraClearFlags::SolidColor ||
                          (*firstOnScreen)->clearFlags == CameraClearFlags::Skybox);
    if (!screenCleared) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ResetRenderState();
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClearDepthf(1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (Camera* camera : cameras) DrawCamera(*camera);

    // The last camera may have drawn into a render texture or a part of the screen, so the full
    // screen is bound again for whatever draws next.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    ResetRenderState();
}

// Gives back the framebuffer and viewport only. Other GL state is left as ResetRenderState sets
// it, and callers such as QuadBatch::DrawCamera set up their own again.
void RenderModule::RenderCamera(Camera& camera) {
    if (!RenderDevice::HasContext() || !camera.transform()) return;
    // Called from other modules' drawing too: give them back their framebuffer and viewport.
    GLint previousFramebuffer = 0;
    GLint previousViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    DrawCamera(camera);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
}

void RenderModule::DrawCamera(Camera& camera) {
    stats_.cameras += 1;
    RenderTexture* target = camera.targetTexture;
    int fullW = target ? target->width() : FramebufferWidth();
    int fullH = target ? target->height() : FramebufferHeight();
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->Framebuffer() : 0);
    int x = static_cast<int>(camera.rect.x * static_cast<float>(fullW) + 0.5f);
    int y = static_cast<int>(camera.rect.y * static_cast<float>(fullH) + 0.5f);
    // At least one pixel, so that an empty rect can't make the aspect ratio below divide by zero.
    int vw = std::max(1, static_cast<int>(camera.rect.z * static_cast<float>(fullW) + 0.5f));
    int vh = std::max(1, static_cast<int>(camera.rect.w * static_cast<float>(fullH) + 0.5f));
    glViewport(x, y, vw, vh);

    ResetRenderState();
    if (camera.clearFlags != CameraClearFlags::Nothing) {
        // glClear ignores the viewport, so without the scissor a camera with a partial rect would
        // wipe its neighbours' pictures.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, vw, vh);
        GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        // Depth keeps the colour already drawn, so this camera layers over earlier ones. Skybox
        // clears to the background colour just as SolidColor does.
        if (camera.clearFlags != CameraClearFlags::Depth) {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        glClearDepthf(1.0f);
        glClearStencil(0);
        glClear(bits);
        glDisable(GL_SCISSOR_TEST);
    }

    // The projection follows the viewport's own proportions.
    Matrix4x4 view = camera.worldToCameraMatrix();
    // A viewport of 800 by 400 gives 2, so an orthographic size of 5 shows 10 units to each side
    // and 5 up and down.
    float aspect = static_cast<float>(vw) / static_cast<float>(vh);
    Matrix4x4 projection;
    if (camera.orthographic) {
        float hh = camera.orthographicSize;
        projection = glm::ortho(-hh * aspect, hh * aspect, -hh, hh, camera.nearClipPlane, camera.farClipPlane);
    } else {
        projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, camera.nearClipPlane,
                                      camera.farClipPlane);
    }
    // The global values have to be set before the queue draws, as ApplyUniforms reads them for
    // each batch. They keep this camera's values until the next one replaces them.
    Shader::SetGlobalMatrix("_MatrixVP", projection * view);
    Vector3 eye = camera.transform()->Position();
    Shader::SetGlobalVector("_WorldSpaceCameraPos", Vector4(eye, 1.0f));
    Light* light = Light::Main();
    if (light && light->transform()) {
        // The light's forward is the way its rays travel; shaders get the opposite, a unit vector
        // towards the light. The w of 0 marks it as a direction.
        Vector3 towardsLight = -glm::normalize(light->transform()->Forward());
        Shader::SetGlobalVector("_WorldSpaceLightDir", Vector4(towardsLight, 0.0f));
        Color c = light->color;
        Shader::SetGlobalVector("_LightColor0", Vector4(c.r, c.g, c.b, 1.0f) * light->intensity);
    } else {
        // Without a light the colour is zero, while the direction stays a unit vector so that
        // shader maths on it holds.
        Shader::SetGlobalVector("_WorldSpaceLightDir", Vector4(0, 1, 0, 0));
        Shader::SetGlobalVector("_LightColor0", Vector4(0.0f));
    }
    Shader::SetGlobalColor("_AmbientColor", RenderSettings::ambientLight());

    // Our meshes wind counter-clockwise seen from outside; the view's Z flip makes that clockwise on screen.
    glFrontFace(GL_CW);
    queue_->Gather(camera, projection * view);
    queue_->Draw(stats_);
    DrawParticleSystems(camera, view, projection, stats_);
    // Also returns the front face to counter-clockwise, undoing the setting made for the meshes.
    ResetRenderState();
}

// Only remembers the path; OnFrameEnd does the work. A second request before then replaces the
// first.
void RenderModule::RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }

std::vector<uint8_t> RenderModule::ReadFramebuffer() const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The engine:: prefix picks the free function; without it the name would find this method.
    return engine::ReadFramebuffer(FramebufferWidth(), FramebufferHeight());
}

void RenderModule::WaitForGpu() const {
    if (RenderDevice::HasContext()) glFinish();
}

void RenderModule::OnFrameEnd() {
    if (!RenderDevice::HasContext()) return;
    if (!screenshotPath_.empty()) {
        std::string error;
        // Read before Present, because the back buffer's contents are not guaranteed once it has
        // been swapped.
        std::vector<uint8_t> pixels = ReadFramebuffer();
        lastScreenshotWritten_ = WritePng(screenshotPath_, FramebufferWidth(), FramebufferHeight(), pixels, error);
        if (lastScreenshotWritten_) Log::Info("[Render] Screenshot saved to {}", SafeForLog(screenshotPath_));
        else Log::Error("[Render] Screenshot {}: {}", SafeForLog(screenshotPath_), error);
        // Cleared after a failure too, so each request is tried once and not repeated every frame.
        screenshotPath_.clear();
    }
    if (presentEnabled_ && surface_) surface_->Present();
    GpuFrames::End();
}

}  // namespace engine
