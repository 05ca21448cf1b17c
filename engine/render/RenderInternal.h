#pragma once
// Shared between the render module's own files; not for other modules.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace engine {

struct ShaderUniform {
    int propertyId = -1;
    uint32_t glType = 0;
    int location = -1;
    int arraySize = 1;
    int textureUnit = -1;
};

struct Shader::Program {
    uint32_t id = 0;
    uint32_t generation = 0;
    std::vector<ShaderUniform> uniforms;
};

// The engine's global property values.
const MaterialValue* FindGlobal(int propertyId);

// Sets every uniform of `program` from the material, the shader's defaults and the globals, and binds its
// textures. The program must be in use.
void ApplyUniforms(Shader& shader, Shader::Program& program, const Material* material);

// Render state of a shader: blend, depth, cull, colour writes and the stencil with the material's reference.
void ApplyRenderState(const Shader& shader, const Material* material);
// Leaves GL as the next module expects it: blend, depth, stencil, cull and scissor off, all writes on.
void ResetRenderState();

// Compiles and links a program from complete sources (with their #version line), for the render module's
// built-in passes. 0 and `error` (the name and the driver's log) when a stage does not compile or the
// program does not link.
namespace gl {
uint32_t CompileProgram(std::string_view vertexSource, std::string_view fragmentSource, std::string_view name,
                        std::string& error);
}  // namespace gl

// A full-screen triangle pass drawing `texture` (the blit).
void DrawFullScreenTexture(uint32_t texture);
// Frees shared GPU objects (the blit's) when the context ends.
void ReleaseSharedGpuObjects();

}  // namespace engine
