/*
 * Turns a shader asset's single GLSL text into a linked OpenGL ES program and feeds that program
 * its uniforms. GetProgram expands includes once per stage, compiles, links and records the active
 * uniforms; ApplyUniforms then walks that record and picks a value for each from the material, the
 * declared defaults or the globals. Property names become small integer ids shared by shaders,
 * materials and globals, and one process-wide map holds the globals. Compiling, applying and
 * deleting need a current GL context, and a program is kept only for the context generation it was
 * made under.
 */
#include "engine/render/Shader.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"

namespace engine {

ENGINE_REGISTER_ASSET(Shader);

namespace {

// A two-way table: a name's id is its index in names, and ids maps the name back. Entries are only
// appended, so an id stays valid for the whole run.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

// Allocated on first use and never freed, so it works during static initialisation as well as in
// destructors that run at exit. No lock guards it or the map of globals below.
PropertyNames& Names() {
    static PropertyNames* names = new PropertyNames();
    return *names;
}

std::unordered_map<int, MaterialValue>& Globals() {
    static auto* globals = new std::unordered_map<int, MaterialValue>();
    return *globals;
}

// Creates the slot on first use. Only kind is changed here and the caller fills the one field that
// belongs to it, so the other fields keep what an earlier setter of the same name left there.
MaterialValue& GlobalSlot(std::string_view name, MaterialValue::Kind kind) {
    MaterialValue& v = Globals()[Shader::PropertyToID(name)];
    v.kind = kind;
    return v;
}

// Shared by zTest and stencil.comp. The spelling must match the asset text exactly, case included.
const std::vector<std::string_view> kComparisons = {"Never", "Less", "Equal", "LEqual",
                                                    "Greater", "NotEqual", "GEqual", "Always"};
const std::vector<std::string_view> kStencilOps = {"Keep", "Zero", "Replace", "IncrSat",
                                                   "DecrSat", "Invert", "IncrWrap", "DecrWrap"};

// Overwrites a value outside the list with the fallback, so code that runs after loading can rely
// on the closed set. The fallback has to be one of the choices itself, as nothing checks it.
void CheckChoice(const Shader& shader, std::string_view field, std::string& value,
                 const std::vector<std::string_view>& choices, const char* fallback) {
    if (std::find(choices.begin(), choices.end(), value) != choices.end()) return;
    Log::Error("[Render] {}: field '{}': unknown value '{}' (expected one of: {}); using '{}'",
               SafeForLog(shader.SourcePath().empty() ? shader.Name() : shader.SourcePath()), field, SafeForLog(value),
               fmt::join(choices, ", "), fallback);
    value = fallback;
}

// Returns the shader object, which the caller must delete, or 0 with the driver's message in log.
// A failed object is deleted here.
uint32_t CompileStage(GLenum stage, const std::string& source, std::string& log) {
    GLuint id = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    GLint ok = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
        // At least one byte, so that the buffer is valid even when the driver reports a log length
        // of 0. The terminator and trailing newlines are trimmed afterwards to keep the message on
        // the caller's line.
        log.assign(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(id, length, nullptr, log.data());
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
        glDeleteShader(id);
        return 0;
    }
    return id;
}

// Replaces each line `#include "name"` with the shader source asset of that name (name.glsl), so that
// shaders share their common parts. False, with the reason, when an included file is missing.
bool ExpandIncludes(const std::string& body, std::string& out, std::string& error, int depth = 0) {
    constexpr std::string_view kDirective = "#include \"";
    std::istringstream lines(body);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The directive counts only at the very start of a line; an indented one is passed on to
        // the GLSL compiler as it is. No preprocessing happens here, so an include inside an
        // inactive #ifdef is expanded too and its file must exist for both stages.
        if (!line.starts_with(kDirective)) {
            out += line;
            out += '\n';
            continue;
        }
        const size_t end = line.find('"', kDirective.size());
        const std::string name = line.substr(kDirective.size(), end - kDirective.size());
        const auto* included = AssetDatabase::Load<ShaderSource>(name);
        // The body has depth 0, so includes may nest four levels deep (seen at depths 0 to 3).
        // This is also what ends the recursion when a file includes itself.
        if (end == std::string::npos || !included || depth >= 4) {
            error = included ? "includes nest too deep at '" + name + "'" : "no shader file '" + name + "' to include";
            return false;
        }
        out += "#line 1\n";
        if (!ExpandIncludes(included->text, out, error, depth + 1)) return false;
        out += "#line " + std::to_string(number + 1) + "\n";
    }
    return true;
}

// Builds one stage from the text both share. The #version line has to come first in GLSL ES, so it
// is written here, ahead of the body. VARYING lets one declaration serve both sides: it is out in
// the vertex stage and in in the fragment stage. The last #line makes the body's first line number
// 1 in error messages.
bool StageSource(const std::string& body, bool vertex, std::string& out, std::string& error) {
    out = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    out += vertex ? "#define VERTEX 1\n#define VARYING out\n" : "#define FRAGMENT 1\n#define VARYING in\n";
    out += "#line 1\n";
    return ExpandIncludes(body, out, error);
}

// Paints everything opaque magenta. It needs just the position at location 0, the per-instance
// matrix, which takes locations 3 to 6 (one per column), and _MatrixVP.
const char* kFallbackSource = R"(
#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 3) in mat4 a_Model;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (a_Model * vec4(a_Position, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

}  // namespace

// Built-in shaders live for the whole run.
struct ShaderBuiltIns {
    static Shader* Make(const char* name, const char* source) {
        auto* src = new ShaderSource();
        src->SetName(name);
        src->text = source;
        auto* shader = new Shader();
        shader->SetName(name);
        shader->source = src;
        shader->builtIn_ = true;
        return shader;
    }
};

void ShaderPropertyDecl::Fields(FieldVisitor& v) {
    v("name", name);
    v("type", type);
    v("value", value);
    v("texture", texture);
    v("aliases", aliases);
}

void StencilDecl::Fields(FieldVisitor& v) {
    v("enabled", enabled);
    v("ref", ref);
    v("refProperty", refProperty);
    v("comp", comp);
    v("pass", pass);
    v("fail", fail);
    v("zFail", zFail);
    v("readMask", readMask);
    v("writeMask", writeMask);
}

// These keys are what the asset text uses, and OnLoaded repeats them by hand in its messages, so
// rename them in both places.
void Shader::Fields(FieldVisitor& v) {
    v("source", source);
    v("queue", queue);
    v("blend", blend);
    v("zWrite", zWrite);
    v("zTest", zTest);
    v("cull", cull);
    v("colorWrite", colorWrite);
    v("stencil", stencil);
    v("properties", properties);
}

// Repairs the text fields after loading, so a typing mistake costs one log line and a default
// instead of the whole shader. A missing source cannot be repaired: failed_ makes GetProgram
// return null from then on.
void Shader::OnLoaded() {
    CheckChoice(*this, "blend", blend, {"Off", "Alpha", "Additive"}, "Off");
    CheckChoice(*this, "zTest", zTest, kComparisons, "LEqual");
    CheckChoice(*this, "cull", cull, {"Back", "Front", "Off"}, "Back");
    CheckChoice(*this, "stencil.comp", stencil.comp, kComparisons, "Always");
    CheckChoice(*this, "stencil.pass", stencil.pass, kStencilOps, "Keep");
    CheckChoice(*this, "stencil.fail", stencil.fail, kStencilOps, "Keep");
    CheckChoice(*this, "stencil.zFail", stencil.zFail, kStencilOps, "Keep");
    for (size_t i = 0; i < properties.size(); ++i) {
        std::string field = fmt::format("properties[{}].type", i);
        CheckChoice(*this, field, properties[i].type, {"Color", "Vector", "Float", "Int", "Texture", "Matrix"},
                    "Float");
        field = fmt::format("properties[{}].texture", i);
        CheckChoice(*this, field, properties[i].texture, {"white", "black", "grey"}, "white");
    }
    if (!source) {
        Log::Error("[Render] {}: field 'source': a shader needs the name of its .glsl file", SafeForLog(SourcePath()));
        failed_ = true;
    }
}

Shader::Shader() = default;

// Program ids mean something only in the context that made them. After a context change the same
// number may name another program, and once the engine has stopped there is no context to call
// into, so in both cases the id is simply dropped.
Shader::~Shader() {
    if (program_ && program_->generation == RenderDevice::Generation() && RenderDevice::HasContext())
        glDeleteProgram(program_->id);
}

Shader* Shader::Find(std::string_view name) { return AssetDatabase::Load<Shader>(name); }

// Registers an unknown name as well, even when the caller only wants to read: with three names
// known, a new one gets id 3.
int Shader::PropertyToID(std::string_view name) {
    PropertyNames& n = Names();
    auto it = n.ids.find(std::string(name));
    if (it != n.ids.end()) return it->second;
    int id = static_cast<int>(n.names.size());
    n.names.emplace_back(name);
    n.ids.emplace(std::string(name), id);
    return id;
}

// Throws std::out_of_range for an id PropertyToID never gave out. The reference points into a
// growing vector, so do not hold it across a call that may register a new name.
const std::string& Shader::PropertyName(int id) { return Names().names.at(static_cast<size_t>(id)); }

void Shader::SetGlobalFloat(std::string_view name, float value) {
    GlobalSlot(name, MaterialValue::Kind::Float).vector = Vector4(value, 0, 0, 0);
}
void Shader::SetGlobalInt(std::string_view name, int value) {
    // Ints travel in vector.x as floats, and SetUniform casts them back for int and bool uniforms.
    GlobalSlot(name, MaterialValue::Kind::Int).vector = Vector4(static_cast<float>(value), 0, 0, 0);
}
void Shader::SetGlobalVector(std::string_view name, const Vector4& value) {
    GlobalSlot(name, MaterialValue::Kind::Vector).vector = value;
}
void Shader::SetGlobalColor(std::string_view name, const Color& value) { SetGlobalVector(name, value.ToVector()); }
void Shader::SetGlobalMatrix(std::string_view name, const Matrix4x4& value) {
    GlobalSlot(name, MaterialValue::Kind::Matrix).matrix = value;
}
void Shader::SetGlobalFloatArray(std::string_view name, const std::vector<float>& values) {
    GlobalSlot(name, MaterialValue::Kind::FloatArray).floats = values;
}
void Shader::SetGlobalVectorArray(std::string_view name, const std::vector<Vector4>& values) {
    GlobalSlot(name, MaterialValue::Kind::VectorArray).vectors = values;
}
void Shader::SetGlobalMatrixArray(std::string_view name, const std::vector<Matrix4x4>& values) {
    GlobalSlot(name, MaterialValue::Kind::MatrixArray).matrices = values;
}

// Null when the global was never set or has been cleared. The pointer survives the setting of
// other globals, since unordered_map does not move its elements, but not ClearGlobals.
const MaterialValue* FindGlobal(int propertyId) {
    auto& g = Globals();
    auto it = g.find(propertyId);
    return it == g.end() ? nullptr : &it->second;
}

// The getters read their own field without looking at kind, and give a default when the name has
// no slot.
float Shader::GetGlobalFloat(std::string_view name) {
    const MaterialValue* v = FindGlobal(PropertyToID(name));
    return v ? v->vector.x : 0.0f;
}
Vector4 Shader::GetGlobalVector(std::string_view name) {
    const MaterialValue* v = FindGlobal(PropertyToID(name));
    return v ? v->vector : Vector4(0.0f);
}
Matrix4x4 Shader::GetGlobalMatrix(std::string_view name) {
    const MaterialValue* v = FindGlobal(PropertyToID(name));
    return v ? v->matrix : Matrix4x4(1.0f);
}
std::vector<Vector4> Shader::GetGlobalVectorArray(std::string_view name) {
    const MaterialValue* v = FindGlobal(PropertyToID(name));
    return v ? v->vectors : std::vector<Vector4>{};
}
std::vector<Matrix4x4> Shader::GetGlobalMatrixArray(std::string_view name) {
    const MaterialValue* v = FindGlobal(PropertyToID(name));
    return v ? v->matrices : std::vector<Matrix4x4>{};
}
// Drops the values only; property ids stay as they were, so ids kept in materials and programs
// still hold.
void Shader::ClearGlobals() { Globals().clear(); }

// Matches the name or an alias. The first declaration that fits wins, so order matters if two
// share a name.
const ShaderPropertyDecl* Shader::FindProperty(std::string_view name) const {
    for (const auto& p : properties) {
        if (p.name == name) return &p;
        if (std::find(p.aliases.begin(), p.aliases.end(), name) != p.aliases.end()) return &p;
    }
    return nullptr;
}

Shader* Shader::Fallback() {
    static Shader* fallback = ShaderBuiltIns::Make("Hidden/Fallback", kFallbackSource);
    return fallback;
}

// Compiles the program if that has not happened yet, so this too needs the GL context.
bool Shader::IsSupported() { return GetProgram() != nullptr; }

// Returns the cached program, or builds it on the first call and again after a context change.
// Null means the shader cannot be used. The pointer belongs to the shader and is replaced when a
// newer context forces a rebuild.
Shader::Program* Shader::GetProgram() {
    if (failed_) return nullptr;
    if (program_ && program_->generation == RenderDevice::Generation()) return program_.get();
    if (!source) return nullptr;
    std::string error, vertexSource, fragmentSource;
    uint32_t id = 0;
    if (StageSource(source->text, true, vertexSource, error) && StageSource(source->text, false, fragmentSource, error))
        id = gl::CompileProgram(vertexSource, fragmentSource, Name(), error);
    if (id == 0) {
        // Remembered so that a broken shader is compiled and reported once, not again on every
        // later call.
        failed_ = true;
        Log::Error("[Render] Shader '{}' ({}): {}; drawing with the fallback", SafeForLog(Name()),
                   SafeForLog(source->SourcePath().empty() ? source->Name() : source->SourcePath()), error);
        return nullptr;
    }
    // Any program of an older generation is replaced without glDeleteProgram, because its context
    // is no longer the current one.
    program_ = std::make_unique<Program>();
    program_->id = id;
    program_->generation = RenderDevice::Generation();

    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i below writes to the program in use, so it must be bound first. It stays bound on
    // return.
    glUseProgram(id);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        std::string uniformName(name, static_cast<size_t>(length));
        // GL reports an array as "name[0]", while globals and materials use the bare "name". The
        // id is therefore taken from the shortened form and the location from the full one.
        if (auto bracket = uniformName.find('['); bracket != std::string::npos) uniformName.resize(bracket);
        ShaderUniform u;
        u.propertyId = PropertyToID(uniformName);
        u.glType = type;
        u.location = glGetUniformLocation(id, name);
        u.arraySize = size;
        // Units are handed out in the order samplers are met: sampler, matrix, sampler gives units
        // 0 and 1. The unit is stored in the program, so it is set once here and ApplyUniforms
        // only binds textures to it.
        if (type == GL_SAMPLER_2D) {
            u.textureUnit = nextUnit++;
            glUniform1i(u.location, u.textureUnit);
        }
        program_->uniforms.push_back(u);
    }
    return program_.get();
}

namespace {

// A sampler without a declaration gets white. The last return means grey, because OnLoaded leaves
// no fourth name.
Texture* DefaultTexture(const ShaderPropertyDecl* decl) {
    if (!decl || decl->texture == "white") return Texture::White();
    if (decl->texture == "black") return Texture::Black();
    return Texture::Grey();
}

// The type declared in GLSL decides which field is read, not the value's kind. The program must be
// in use. Types not listed are left untouched.
void SetUniform(const ShaderUniform& u, const MaterialValue& v) {
    const int n = u.arraySize;
    switch (u.glType) {
        case GL_FLOAT:
            if (n > 1) {
                // The full array is sent each time: for a size of 4 and two values, the last two
                // become 0, so nothing remains from an earlier draw. A longer list is cut at the
                // array size. The vec4 and mat4 cases do the same, with matrices padded by
                // Matrix4x4(1.0f).
                std::vector<float> values(static_cast<size_t>(n), 0.0f);
                std::copy_n(v.floats.begin(), std::min<size_t>(v.floats.size(), values.size()), values.begin());
                glUniform1fv(u.location, n, values.data());
            } else {
                glUniform1f(u.location, v.vector.x);
            }
            break;
        case GL_INT:
        case GL_BOOL: glUniform1i(u.location, static_cast<int>(v.vector.x)); break;
        case GL_FLOAT_VEC2: glUniform2f(u.location, v.vector.x, v.vector.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, v.vector.x, v.vector.y, v.vector.z); break;
        case GL_FLOAT_VEC4:
            if (n > 1) {
                std::vector<Vector4> values(static_cast<size_t>(n), Vector4(0.0f));
                std::copy_n(v.vectors.begin(), std::min<size_t>(v.vectors.size(), values.size()), values.begin());
                glUniform4fv(u.location, n, &values[0].x);
            } else {
                glUniform4f(u.location, v.vector.x, v.vector.y, v.vector.z, v.vector.w);
            }
            break;
        case GL_FLOAT_MAT4:
            if (n > 1) {
                std::vector<Matrix4x4> values(static_cast<size_t>(n), Matrix4x4(1.0f));
                std::copy_n(v.matrices.begin(), std::min<size_t>(v.matrices.size(), values.size()), values.begin());
                glUniformMatrix4fv(u.location, n, GL_FALSE, &values[0][0][0]);
            } else {
                glUniformMatrix4fv(u.location, 1, GL_FALSE, &v.matrix[0][0]);
            }
            break;
        default: break;
    }
}

// Color, Vector, Float and Int defaults all sit in the declaration's value, which works because
// SetUniform takes only the components it needs. A matrix has no default in the asset and gets
// Matrix4x4(1.0f).
MaterialValue DeclDefault(const ShaderPropertyDecl& decl) {
    MaterialValue v;
    v.kind = MaterialValue::Kind::Vector;
    v.vector = decl.value;
    if (decl.type == "Matrix") {
        v.kind = MaterialValue::Kind::Matrix;
        v.matrix = Matrix4x4(1.0f);
    }
    return v;
}

}  // namespace

// Values are sought in this order: the material under the uniform's name, the material under an
// alias, the declared default, the global. A declared property thus hides a global of the same
// name. If nothing is found, a non-sampler uniform keeps the value the program already holds. The
// program must be in use, and material may be null.
void ApplyUniforms(Shader& shader, Shader::Program& program, const Material* material) {
    for (const ShaderUniform& u : program.uniforms) {
        const std::string& name = Shader::PropertyName(u.propertyId);
        const ShaderPropertyDecl* decl = shader.FindProperty(name);
        const MaterialValue* value = material ? material->FindValue(u.propertyId) : nullptr;
        if (!value && material && decl) {
            // Lets a material that stores a value under another listed name still supply it. The
            // first alias with a value wins.
            for (const std::string& alias : decl->aliases) {
                if ((value = material->FindValue(Shader::PropertyToID(alias)))) break;
            }
        }
        if (u.glType == GL_SAMPLER_2D) {
            Texture* texture = value ? value->texture : nullptr;
            // A material entry whose texture is null does not fall through to the global; it gets
            // the default texture, so each sampler has something bound.
            if (!texture && !value && !decl) {
                if (const MaterialValue* g = FindGlobal(u.propertyId)) texture = g->texture;
            }
            if (!texture) texture = DefaultTexture(decl);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
            glBindTexture(GL_TEXTURE_2D, texture->GetNativeHandle());
            continue;
        }
        if (value) {
            SetUniform(u, *value);
        } else if (decl) {
            SetUniform(u, DeclDefault(*decl));
        } else if (const MaterialValue* g = FindGlobal(u.propertyId)) {
            SetUniform(u, *g);
        }
    }
    // Later code that binds a texture without choosing a unit then works on unit 0.
    glActiveTexture(GL_TEXTURE0);
}

namespace gl {

// Returns the linked program, owned by the caller, or 0 with the reason in error. Nothing made on
// the way is left behind when a step fails.
uint32_t CompileProgram(std::string_view vertexSource, std::string_view fragmentSource, std::string_view name,
                        std::string& error) {
    std::string log;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, std::string(vertexSource), log);
    if (!vs) {
        error = fmt::format("the vertex stage of '{}' does not compile: {}", name, log);
        return 0;
    }
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, std::string(fragmentSource), log);
    if (!fs) {
        glDeleteShader(vs);
        error = fmt::format("the fragment stage of '{}' does not compile: {}", name, log);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program, so both the
    // success and the failure path need to delete just the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        log.assign(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
        glDeleteProgram(program);
        error = fmt::format("'{}' does not link: {}", name, log);
        return 0;
    }
    return program;
}

}  // namespace gl

}  // namespace engine

namespace engine {
namespace {

// Reads the file byte for byte, with no newline translation. An empty file still gives a source,
// with empty text; only a file that cannot be opened is an error.
std::unique_ptr<Asset> LoadShaderSource(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "the shader source cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto source = std::make_unique<ShaderSource>();
    source->text = text.str();
    return source;
}

// The constant exists to run the lambda during static initialisation, so registering must not
// depend on anything set up later in main.
[[maybe_unused]] const bool kGlslLoaderRegistered = [] {
    AssetDatabase::RegisterFileLoader(".glsl", LoadShaderSource);
    return true;
}();

}  // namespace
}  // namespace engine
