/*
 * Holds a shader and one value per property id; reads return the value that was set, and colours,
 * vectors and numbers then fall back to the default the shader declares. The shader stays a name
 * until something needs it; shader() then looks it up and remembers the outcome, even a failed
 * one. Loading fills plain lists through Fields, and OnLoaded must run after it to push them
 * through the setters. The value setters all write through Slot, which chooses the key and raises
 * version_, so a cache can see that something changed.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

ENGINE_REGISTER_ASSET(Material);

Material::Material(Shader* shader) {
    SetShader(shader);
}

// The loaded lists are left out because OnLoaded applies them to values_, which is copied.
// version_ starts again at 1, so version numbers compare only within one material. Texture
// pointers are shared with the original.
Material::Material(const Material& other)
    : Asset(other),
      shaderName_(other.shaderName_),
      shader_(other.shader_),
      shaderResolved_(other.shaderResolved_),
      values_(other.values_) {
    // Copying a copy adds the suffix again: "Rail (Instance) (Instance)".
    SetName(other.Name() + " (Instance)");
}

void Material::NamedColor::Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}
void Material::NamedVector::Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}
void Material::NamedFloat::Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}
void Material::NamedInt::Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}
void Material::NamedTexture::Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}

void Material::Fields(FieldVisitor& v) {
    v("shader", shaderName_);  // the data names the shader; the member keeps the name until it is looked up
    v("colors", colors_);
    v("vectors", vectors_);
    v("floats", floats_);
    v("ints", ints_);
    v("textures", textures_);
}

void Material::OnLoaded() {
    // Fields may have just replaced the name, so a shader found for an earlier name must not be
    // used any more.
    shaderResolved_ = false;
    // The lists are applied in a fixed order and later ones overwrite: a name in both colors and
    // vectors ends up with the vector.
    for (auto& c : colors_) SetColor(c.name, c.value);
    for (auto& c : vectors_) SetVector(c.name, c.value);
    for (auto& c : floats_) SetFloat(c.name, c.value);
    for (auto& c : ints_) SetInt(c.name, c.value);
    // A texture that did not load is left unset here: the asset database already named it; draw the check.
    for (auto& c : textures_) SetTexture(c.name, c.value ? c.value : Texture::Missing());
}

Shader* Material::shader() const {
    if (!shaderResolved_) {
        // Set before the lookup and kept when it fails, so an unknown name is searched for and
        // logged once, not at every draw.
        shaderResolved_ = true;
        shader_ = shaderName_.empty() ? nullptr : Shader::Find(shaderName_);
        if (!shader_) {
            Log::Error("[Render] Material '{}'{}: unknown shader '{}'; drawing it with the fallback", SafeForLog(Name()),
                       SourcePath().empty() ? std::string() : " (" + SafeForLog(SourcePath()) + ")",
                       SafeForLog(shaderName_));
        }
    }
    return shader_ ? shader_ : Shader::Fallback();
}

void Material::SetShader(Shader* shader) {
    shader_ = shader;
    // A null shader counts as unresolved, so the next shader() call reports it and returns the
    // fallback.
    shaderResolved_ = shader != nullptr;
    shaderName_ = shader ? shader->Name() : std::string();
    ++version_;
}

bool Material::HasProperty(std::string_view name) const {
    if (values_.count(Shader::PropertyToID(name))) return true;
    return shader()->FindProperty(name) != nullptr;
}

bool Material::HasProperty(int id) const { return HasProperty(Shader::PropertyName(id)); }

// Looks under this exact id; Get adds the search by alias. The pointer survives later insertions
// into the map, but not the erase in Slot.
const MaterialValue* Material::FindValue(int id) const {
    auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
}

// Values are kept under the shader's own name for a property, so "_Color" and "_BaseColor" of a shader that
// declares them as one property cannot disagree.
MaterialValue* Material::Slot(std::string_view name, MaterialValue::Kind kind) {
    // With neither a name nor a shader yet, the value goes under the caller's name. Calling
    // shader() here would log an error for a material that is still being set up.
    const ShaderPropertyDecl* decl = shaderName_.empty() && !shader_ ? nullptr : shader()->FindProperty(name);
    // A value stored under an alias before the shader was known would hide the new one, because
    // Get tries the caller's name first. If "_BaseColor" has the alias "_Color", setting "_Color"
    // drops the old "_Color" entry and writes "_BaseColor".
    if (decl && decl->name != name) values_.erase(Shader::PropertyToID(name));
    MaterialValue& v = values_[Shader::PropertyToID(decl ? std::string_view(decl->name) : name)];
    // Only the kind changes here; the caller fills the matching member, and members of an earlier
    // kind keep their contents.
    v.kind = kind;
    ++version_;
    return &v;
}

// The value set under this name, else under a name the shader declares as the same property.
const MaterialValue* Material::Get(std::string_view name) const {
    if (const MaterialValue* v = FindValue(Shader::PropertyToID(name))) return v;
    if (const ShaderPropertyDecl* decl = shader()->FindProperty(name)) {
        if (const MaterialValue* v = FindValue(Shader::PropertyToID(decl->name))) return v;
        // Finds values that were set under another alias while no shader was known.
        for (const std::string& alias : decl->aliases) {
            if (const MaterialValue* v = FindValue(Shader::PropertyToID(alias))) return v;
        }
    }
    return nullptr;
}

void Material::SetColor(std::string_view name, const Color& value) {
    Slot(name, MaterialValue::Kind::Vector)->vector = value.ToVector();
}

Color Material::GetColor(std::string_view name) const {
    if (const MaterialValue* v = Get(name)) return Color::FromVector(v->vector);
    if (const ShaderPropertyDecl* decl = shader()->FindProperty(name)) return Color::FromVector(decl->value);
    return Color::Clear();
}

void Material::SetVector(std::string_view name, const Vector4& value) {
    Slot(name, MaterialValue::Kind::Vector)->vector = value;
}

Vector4 Material::GetVector(std::string_view name) const {
    if (const MaterialValue* v = Get(name)) return v->vector;
    if (const ShaderPropertyDecl* decl = shader()->FindProperty(name)) return decl->value;
    return Vector4(0.0f);
}

void Material::SetFloat(std::string_view name, float value) {
    Slot(name, MaterialValue::Kind::Float)->vector = Vector4(value, 0, 0, 0);
}

float Material::GetFloat(std::string_view name) const { return GetVector(name).x; }

void Material::SetInt(std::string_view name, int value) {
    // Stored as a float, so whole numbers are exact up to 16777216; 16777217 reads back as
    // 16777216.
    Slot(name, MaterialValue::Kind::Int)->vector = Vector4(static_cast<float>(value), 0, 0, 0);
}

// The cast drops the fraction: a float value of 2.9 reads as 2.
int Material::GetInt(std::string_view name) const { return static_cast<int>(GetVector(name).x); }

void Material::SetMatrix(std::string_view name, const Matrix4x4& value) {
    Slot(name, MaterialValue::Kind::Matrix)->matrix = value;
}

// Shader defaults are not consulted for matrices; without a value the result is the identity.
Matrix4x4 Material::GetMatrix(std::string_view name) const {
    const MaterialValue* v = Get(name);
    return v ? v->matrix : Matrix4x4(1.0f);
}

void Material::SetTexture(std::string_view name, Texture* value) {
    Slot(name, MaterialValue::Kind::Texture)->texture = value;
}

Texture* Material::GetTexture(std::string_view name) const {
    const MaterialValue* v = Get(name);
    return v ? v->texture : nullptr;
}

void Material::SetFloatArray(std::string_view name, std::vector<float> values) {
    Slot(name, MaterialValue::Kind::FloatArray)->floats = std::move(values);
}

void Material::SetVectorArray(std::string_view name, std::vector<Vector4> values) {
    Slot(name, MaterialValue::Kind::VectorArray)->vectors = std::move(values);
}

void Material::SetMatrixArray(std::string_view name, std::vector<Matrix4x4> values) {
    Slot(name, MaterialValue::Kind::MatrixArray)->matrices = std::move(values);
}

int Material::renderQueue() const { return shader()->queue; }

}  // namespace engine
