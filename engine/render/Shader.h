#pragma once
// Shaders: GLSL ES 3.00 programs with their render state, declared in JSON and loaded as assets.
//
//   { "type": "Shader", "name": "Lit", "source": "lit", "queue": 2000,
//     "properties": [ { "name": "_BaseColor", "type": "Color", "value": [1, 1, 1, 1], "aliases": ["_Color"] },
//                     { "name": "_MainTex", "type": "Texture", "texture": "white" } ],
//     "stencil": { "enabled": true, "refProperty": "_RefValue", "comp": "Equal" } }
//
// "source" names a .glsl file (by stem) holding both stages: the engine compiles it twice, with VERTEX or
// FRAGMENT defined, and VARYING standing for `out` or `in`. Vertex inputs: location 0 position, 1 normal,
// 2 uv, 3..6 the object-to-world matrix (one per instance). Engine globals: _MatrixVP, _WorldSpaceCameraPos,
// _WorldSpaceLightDir (towards the light), _LightColor0, _AmbientColor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class Texture;

// The text of a .glsl file, named after the file's stem.
class ShaderSource final : public Asset {
public:
    std::string text;
};

enum class ShaderPropertyType { Color, Vector, Float, Int, Texture, Matrix };

struct ShaderPropertyDecl {
    std::string name;
    std::string type = "Float";          // Color, Vector, Float, Int, Texture, Matrix
    Vector4 value{0.0f};                 // default; a number is its x
    std::string texture = "white";       // default texture: white, black, grey
    std::vector<std::string> aliases;    // other names a material may set it by (_Color for _BaseColor)
    void Fields(FieldVisitor& v);
};

struct StencilDecl {
    bool enabled = false;
    int ref = 0;                 // used when refProperty is empty or the material lacks it
    std::string refProperty;     // material property holding the reference ("_RefValue")
    std::string comp = "Always";  // Never, Less, Equal, LEqual, Greater, NotEqual, GEqual, Always
    std::string pass = "Keep";    // Keep, Zero, Replace, IncrSat, DecrSat, Invert, IncrWrap, DecrWrap
    std::string fail = "Keep";
    std::string zFail = "Keep";
    int readMask = 255;
    int writeMask = 255;
    void Fields(FieldVisitor& v);
};

class Shader final : public Asset {
public:
    ShaderSource* source = nullptr;
    int queue = 2000;               // draw order; 3000 and above is transparent (sorted back to front)
    std::string blend = "Off";      // Off, Alpha, Additive
    bool zWrite = true;
    std::string zTest = "LEqual";   // as stencil comparisons
    std::string cull = "Back";      // Back, Front, Off
    bool colorWrite = true;
    StencilDecl stencil;
    std::vector<ShaderPropertyDecl> properties;

    void Fields(FieldVisitor& v) override;
    void OnLoaded() override;

    // A shader asset by name; null when there is none (no message: callers decide).
    static Shader* Find(std::string_view name);
    // A number for a property name, the same for the whole run.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    // Global values, read by every shader that declares the uniform and gets no value from its material.
    static void SetGlobalFloat(std::string_view name, float value);
    static void SetGlobalInt(std::string_view name, int value);
    static void SetGlobalVector(std::string_view name, const Vector4& value);
    static void SetGlobalColor(std::string_view name, const Color& value);
    static void SetGlobalMatrix(std::string_view name, const Matrix4x4& value);
    static void SetGlobalFloatArray(std::string_view name, const std::vector<float>& values);
    static void SetGlobalVectorArray(std::string_view name, const std::vector<Vector4>& values);
    static void SetGlobalMatrixArray(std::string_view name, const std::vector<Matrix4x4>& values);
    static float GetGlobalFloat(std::string_view name);
    static Vector4 GetGlobalVector(std::string_view name);
    static Matrix4x4 GetGlobalMatrix(std::string_view name);
    static std::vector<Vector4> GetGlobalVectorArray(std::string_view name);
    static std::vector<Matrix4x4> GetGlobalMatrixArray(std::string_view name);
    static void ClearGlobals();

    // The declaration of a property (by its name or an alias), or null.
    const ShaderPropertyDecl* FindProperty(std::string_view name) const;
    bool IsTransparent() const { return queue >= 3000; }
    // Compiles on first use (a GL context must be current). False when it failed; the error was logged once.
    bool IsSupported();
    // The magenta shader drawn in place of one that is missing or broken.
    static Shader* Fallback();

    // For the renderer.
    struct Program;
    Program* GetProgram();
    Shader();
    ~Shader() override;

private:
    std::unique_ptr<Program> program_;
    bool failed_ = false;
    bool builtIn_ = false;
    friend struct ShaderBuiltIns;
};

}  // namespace engine
