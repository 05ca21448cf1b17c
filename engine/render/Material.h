#pragma once
// A material: a shader and named property values (colours, vectors, numbers, textures, matrices).
//
//   { "type": "Material", "name": "Rail", "shader": "Lit",
//     "colors": [ { "name": "_BaseColor", "value": [0.5, 0.5, 0.55, 1] } ],
//     "floats": [ { "name": "_Glossiness", "value": 0.2 } ],
//     "textures": [ { "name": "_MainTex", "value": "rail_diffuse" } ] }
//
// An unknown shader name logs one error naming the material and the shader; the material then draws with
// the magenta fallback.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class Shader;
class Texture;

struct MaterialValue {
    enum class Kind { Float, Int, Vector, Matrix, Texture, FloatArray, VectorArray, MatrixArray };
    Kind kind = Kind::Float;
    Vector4 vector{0.0f};  // Float and Int keep their number in x
    Matrix4x4 matrix{1.0f};
    Texture* texture = nullptr;
    std::vector<float> floats;
    std::vector<Vector4> vectors;
    std::vector<Matrix4x4> matrices;
};

class Material final : public Asset {
public:
    Material() = default;
    explicit Material(Shader* shader);
    // A copy has the same shader and values; named "<name> (Instance)".
    Material(const Material& other);

    // Shader.
    Shader* shader() const;  // the resolved shader; the fallback when the name finds none
    void SetShader(Shader* shader);
    const std::string& shaderName() const { return shaderName_; }

    // True when the shader declares the property (or one of its aliases) or a value was set.
    bool HasProperty(std::string_view name) const;
    bool HasProperty(int id) const;

    void SetColor(std::string_view name, const Color& value);
    Color GetColor(std::string_view name) const;
    void SetVector(std::string_view name, const Vector4& value);
    Vector4 GetVector(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int value);
    int GetInt(std::string_view name) const;
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    Matrix4x4 GetMatrix(std::string_view name) const;
    void SetTexture(std::string_view name, Texture* value);
    Texture* GetTexture(std::string_view name) const;
    void SetFloatArray(std::string_view name, std::vector<float> values);
    void SetVectorArray(std::string_view name, std::vector<Vector4> values);
    void SetMatrixArray(std::string_view name, std::vector<Matrix4x4> values);

    // "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& value) { SetColor("_Color", value); }
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture* value) { SetTexture("_MainTex", value); }

    // Draw order: the shader's queue.
    int renderQueue() const;

    // The value the material holds for a property id (or one of the declaration's aliases), or null.
    const MaterialValue* FindValue(int id) const;
    // Changes with every set (the renderer's uniform cache watches it).
    uint32_t version() const { return version_; }

    void Fields(FieldVisitor& v) override;
    void OnLoaded() override;

    // Loaded lists; applied to the values when the asset is loaded.
    struct NamedColor { std::string name; Color value = Color::White(); void Fields(FieldVisitor& v); };
    struct NamedVector { std::string name; Vector4 value{0.0f}; void Fields(FieldVisitor& v); };
    struct NamedFloat { std::string name; float value = 0.0f; void Fields(FieldVisitor& v); };
    struct NamedInt { std::string name; int value = 0; void Fields(FieldVisitor& v); };
    struct NamedTexture { std::string name; Texture* value = nullptr; void Fields(FieldVisitor& v); };

private:
    MaterialValue* Slot(std::string_view name, MaterialValue::Kind kind);
    const MaterialValue* Get(std::string_view name) const;

    std::string shaderName_;
    mutable Shader* shader_ = nullptr;
    mutable bool shaderResolved_ = false;
    std::map<int, MaterialValue> values_;
    uint32_t version_ = 1;
    std::vector<NamedColor> colors_;
    std::vector<NamedVector> vectors_;
    std::vector<NamedFloat> floats_;
    std::vector<NamedInt> ints_;
    std::vector<NamedTexture> textures_;
};

}  // namespace engine
