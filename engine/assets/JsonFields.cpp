/*
 * Fills C++ fields from parsed JSON. A class's field declaration calls the reader with a name and
 * a variable; the reader looks the name up in the innermost open scope, checks the JSON type and
 * then writes the variable. Scopes form a stack: the root object stays at the bottom, while
 * records, lists and list elements are pushed by a Begin call and popped by the matching End call.
 * A missing or refused value leaves the variable as it was, and errors are logged and counted in
 * the shared context. References to objects are queued there, to be resolved after the whole tree
 * has been built.
 */
#include "engine/assets/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

using nlohmann::json;

// Writes `out` only on success, so a refused number leaves the caller's value alone. The unsigned
// test has to come first, because the JSON library also answers yes to is_number_integer() for
// unsigned values.
bool ReadWholeNumber(const json& value, int& out, std::string& error) {
    // Both limits are exact as doubles, so 2147483647.0 passes and 2147483648.0 is refused.
    constexpr double kLowest = INT32_MIN, kHighest = INT32_MAX;
    if (value.is_number_unsigned()) {
        // Read as unsigned: as a signed 64-bit number 18446744073709551615 would pass for -1.
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT32_MAX)) return error = "number out of range", false;
        out = static_cast<int>(number);
        return true;
    }
    // The parser stores non-negative whole numbers as unsigned, so from a parsed file this branch
    // gets the negative ones, such as -5.
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number < INT32_MIN || number > INT32_MAX) return error = "number out of range", false;
        out = static_cast<int>(number);
        return true;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 3.0 passes as 3, while 2.5 fails because trunc gives 2. The range check has to follow
        // before the cast.
        if (!std::isfinite(number) || std::trunc(number) != number) return error = "expected a whole number", false;
        if (number < kLowest || number > kHighest) return error = "number out of range", false;
        out = static_cast<int>(number);
        return true;
    }
    error = "expected a whole number";
    return false;
}

JsonFieldReader::JsonFieldReader(const json& root, JsonReadContext& context, std::string basePath,
                                 const std::vector<std::string_view>& reserved)
    : context_(context), reserved_(reserved) {
    // The scope keeps a pointer into the JSON, not a copy, so `root` must outlive the reader.
    scopes_.push_back(Scope{&root, std::move(basePath), {}, false, true});
    // With a root that is not an object, later lookups by name find nothing: this one error is
    // reported and the target keeps its values.
    if (!root.is_object()) {
        Error(scopes_.back().path, "expected an object");
        scopes_.back().reportUnknown = false;
    }
}

void JsonFieldReader::Finish() {
    // Call this after the last field has been visited. A key counts as known once a lookup has
    // asked for it, so an earlier call would report fields still to come.
    if (!scopes_.empty()) CheckUnknown(scopes_.front());
}

// Escapes the file name and the path but logs `message` as given, so a caller that quotes text
// from the file in the message passes it through SafeForLog first, as AssetRef does.
void JsonFieldReader::Error(const std::string& path, const std::string& message) {
    ++context_.errors;
    Log::Error("[Assets] {}: field '{}': {}", SafeForLog(context_.file), path.empty() ? "(root)" : SafeForLog(path),
               message);
}

// `scope` must be an element of `scopes_` itself, not a copy: the root is recognised by its
// address, and the reserved keys are excused there alone. The same key inside a nested record is
// reported as unknown.
void JsonFieldReader::CheckUnknown(const Scope& scope) {
    if (!scope.reportUnknown || !scope.json->is_object()) return;
    for (auto it = scope.json->begin(); it != scope.json->end(); ++it) {
        const std::string& key = it.key();
        if (std::find(scope.seen.begin(), scope.seen.end(), key) != scope.seen.end()) continue;
        if (&scope == &scopes_.front() &&
            std::find(reserved_.begin(), reserved_.end(), std::string_view(key)) != reserved_.end())
            continue;
        Error(scope.path.empty() ? key : scope.path + "." + key, "unknown field");
    }
}

// The lookup shared by the readers of single values, references, records and lists. Null means
// there is nothing to read and is not an error. `path` is set when a value is found, for use in
// messages.
const json* JsonFieldReader::Value(std::string_view name, std::string& path) {
    Scope& s = scopes_.back();
    // An empty name means the current scope's own value. List elements are read this way, since
    // they have an index but no key.
    if (name.empty()) {
        path = s.path;
        return s.json;
    }
    if (!s.json->is_object()) return nullptr;
    // A reserved key of the root object ("type" of a component) names the object, never a field of the same name.
    if (scopes_.size() == 1 && std::find(reserved_.begin(), reserved_.end(), name) != reserved_.end()) return nullptr;
    // Noted before the lookup and whatever the value's type, so a field with a wrong type gets its
    // type error but is not also reported as unknown.
    s.seen.emplace_back(name);
    auto it = s.json->find(std::string(name));
    if (it == s.json->end()) return nullptr;
    path = s.path.empty() ? std::string(name) : s.path + "." + std::string(name);
    return &*it;
}

template <class V>
void JsonFieldReader::KeepWithin(std::string_view name, V& v, V lo, V hi) {
    // Checks the variable as it stands, whether its value came from the file or was there before.
    // With limits 0 and 10, a 12 becomes 10 and a -3 becomes 0. This logs a warning and does not
    // add to the error count.
    if (v >= lo && v <= hi) return;
    const V kept = v > hi ? hi : lo;  // a value that compares false both ways (not a number) takes the low end
    const std::string& scope = scopes_.back().path;
    // Builds the same path as Value does, including the case of an empty name, where the path is
    // that of the scope.
    const std::string path = scope.empty() ? std::string(name) : name.empty() ? scope : scope + "." + std::string(name);
    Log::Warning("[Assets] {}: field '{}': {} is outside {} to {}; using {}.", SafeForLog(context_.file), SafeForLog(path),
                 v, lo, hi, kept);
    v = kept;
}

void JsonFieldReader::Bound(std::string_view name, int& v, int lo, int hi) { KeepWithin(name, v, lo, hi); }
void JsonFieldReader::Bound(std::string_view name, float& v, float lo, float hi) { KeepWithin(name, v, lo, hi); }

void JsonFieldReader::Leaf(std::string_view name, bool& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_boolean()) v = j->get<bool>();
    else Error(path, "expected true or false");
}

void JsonFieldReader::Leaf(std::string_view name, int& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    // ReadWholeNumber leaves `v` alone on failure, so it can be given the field directly.
    if (std::string error; !ReadWholeNumber(*j, v, error)) Error(path, error);
}

void JsonFieldReader::Leaf(std::string_view name, float& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_number()) v = j->get<float>();
    else Error(path, "expected a number");
}

void JsonFieldReader::Leaf(std::string_view name, double& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_number()) v = j->get<double>();
    else Error(path, "expected a number");
}

// Null is accepted here and empties the text, unlike in the number and bool readers, where it is a
// type error.
void JsonFieldReader::Leaf(std::string_view name, std::string& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_string()) v = j->get<std::string>();
    else if (j->is_null()) v.clear();
    else Error(path, "expected text");
}

template <class V, class F>
void JsonFieldReader::ReadNumbers(std::string_view name, V& out, int count, F&& assign) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (!j->is_array() || static_cast<int>(j->size()) != count) {
        Error(path, "expected a list of " + std::to_string(count) + " numbers");
        return;
    }
    // The entries are gathered here first and assigned together, so one bad entry leaves the whole
    // vector unchanged. The buffer limits `count` to 4.
    float values[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        if (!(*j)[static_cast<size_t>(i)].is_number()) {
            Error(path, "expected a list of " + std::to_string(count) + " numbers");
            return;
        }
        values[i] = (*j)[static_cast<size_t>(i)].template get<float>();
    }
    assign(out, values);
}

// Whole-number vectors: each entry is checked like an int field, so a float beyond the range is refused.
template <class V, class F>
void JsonFieldReader::ReadWholeNumbers(std::string_view name, V& out, int count, F&& assign) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    const std::string expected = "expected a list of " + std::to_string(count) + " whole numbers";
    if (!j->is_array() || static_cast<int>(j->size()) != count) {
        Error(path, expected);
        return;
    }
    // Room for three entries, so `count` must not exceed 3.
    int values[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const json& entry = (*j)[static_cast<size_t>(i)];
        std::string error;
        if (!entry.is_number() || !ReadWholeNumber(entry, values[i], error)) {
            // An entry such as 1.5 gets the precise number error, while text or null gets the
            // message about the whole list.
            Error(path, entry.is_number() ? error : expected);
            return;
        }
    }
    assign(out, values);
}

void JsonFieldReader::Leaf(std::string_view name, Vector2& v) {
    ReadNumbers(name, v, 2, [](Vector2& o, float* f) { o = {f[0], f[1]}; });
}
void JsonFieldReader::Leaf(std::string_view name, Vector3& v) {
    ReadNumbers(name, v, 3, [](Vector3& o, float* f) { o = {f[0], f[1], f[2]}; });
}
void JsonFieldReader::Leaf(std::string_view name, Vector4& v) {
    ReadNumbers(name, v, 4, [](Vector4& o, float* f) { o = {f[0], f[1], f[2], f[3]}; });
}
void JsonFieldReader::Leaf(std::string_view name, Vector2Int& v) {
    ReadWholeNumbers(name, v, 2, [](Vector2Int& o, const int* n) { o = {n[0], n[1]}; });
}
void JsonFieldReader::Leaf(std::string_view name, Vector3Int& v) {
    ReadWholeNumbers(name, v, 3, [](Vector3Int& o, const int* n) { o = {n[0], n[1], n[2]}; });
}

void JsonFieldReader::Leaf(std::string_view name, Quaternion& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    // Three numbers: Euler angles in degrees; four: x, y, z, w.
    if (j->is_array() && (j->size() == 3 || j->size() == 4) &&
        std::all_of(j->begin(), j->end(), [](const json& e) { return e.is_number(); })) {
        // The quaternion constructor takes w first, hence index 3 before 0, 1 and 2. Normalizing
        // lets the file give a length other than 1: [0, 0, 0, 2] becomes [0, 0, 0, 1].
        if (j->size() == 3) v = Math::Euler((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>());
        else v = glm::normalize(Quaternion((*j)[3].get<float>(), (*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>()));
    } else {
        Error(path, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    }
}

void JsonFieldReader::Leaf(std::string_view name, Color& v) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_string()) {
        // "#RRGGBB" or "#RRGGBBAA"
        std::string s = j->get<std::string>();
        // The size is tested before s[0] is read, and the digit test guarantees that stoi below
        // gets two hex digits and cannot throw.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                  std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        if (!ok) {
            Error(path, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
            return;
        }
        // Reads two hex digits at `at` and scales them to 0..1. "#FF8000" gives 255/255 = 1,
        // 128/255 = about 0.5 and 0, with alpha 1 because there is no fourth pair.
        auto byte = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        v = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
        return;
    }
    if (j->is_array() && (j->size() == 3 || j->size() == 4) &&
        std::all_of(j->begin(), j->end(), [](const json& e) { return e.is_number(); })) {
        // List entries are taken as they are, without dividing by 255; a missing fourth entry
        // means alpha 1.
        v = Color((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>(),
                  j->size() == 4 ? (*j)[3].get<float>() : 1.0f);
        return;
    }
    Error(path, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
}

// Null takes effect at once, but a name or "#id" is queued, because the object it names may come
// later in the file.
void JsonFieldReader::ObjectRef(std::string_view name, RefBase& ref, const RefTarget& target) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_null()) {
        ref.Reset();
        return;
    }
    if (!j->is_string()) {
        Error(path, "expected \"#id\" of an object in this file, a template name, or null");
        return;
    }
    std::string key = j->get<std::string>();
    // The queued function outlives this reader, so it captures the context by pointer and copies
    // the key and path. The field and `target` are also held by pointer: both must stay at the
    // same address until the queue has run.
    JsonReadContext* context = &context_;
    RefBase* field = &ref;
    const RefTarget* wanted = &target;
    context_.deferred.push_back([context, field, wanted, key, path] {
        GameObject* go = nullptr;
        // "#door" looks for the id "door" in the tree being loaded; text without the "#" is looked
        // up as a template name.
        if (key.starts_with("#")) {
            go = context->findLocal ? context->findLocal(std::string_view(key).substr(1)) : nullptr;
            if (!go) {
                ++context->errors;
                Log::Error("[Assets] {}: field '{}': no object with id '{}' in this file", SafeForLog(context->file),
                           SafeForLog(path), SafeForLog(key.substr(1)));
                return;
            }
        } else {
            go = AssetDatabase::FindTemplate(key);
            if (!go) {
                ++context->errors;
                Log::Error("[Assets] {}: field '{}': no template named '{}'", SafeForLog(context->file),
                           SafeForLog(path), SafeForLog(key));
                return;
            }
        }
        // Without a component type the field refers to the object itself; otherwise it gets the
        // handle of a component found on that object.
        if (!wanted->componentType) {
            field->handle = go->Handle();
            return;
        }
        Component* c = wanted->findOn(*go);
        if (!c) {
            ++context->errors;
            Log::Error("[Assets] {}: field '{}': '{}' has no component of the field's type",
                       SafeForLog(context->file), SafeForLog(path), SafeForLog(key));
            return;
        }
        field->handle = c->Handle();
    });
}

void JsonFieldReader::AssetRef(std::string_view name, Asset*& asset, const AssetTarget& target) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return;
    if (j->is_null()) {
        asset = nullptr;
        return;
    }
    if (!j->is_string()) {
        Error(path, "expected the name of an asset, or null");
        return;
    }
    std::string key = j->get<std::string>();
    // Takes the first asset that matches in both name and type, so an asset of another type with
    // the same name is passed over.
    for (Asset* a : AssetDatabase::All()) {
        if (a->Name() == key && target.accepts(a)) {
            asset = a;
            return;
        }
    }
    Error(path, "no asset named '" + SafeForLog(key) + "' of the field's type");
}

// True means a scope was pushed and the caller owes an EndRecord; on false nothing was pushed, so
// EndRecord must not be called.
bool JsonFieldReader::BeginRecord(std::string_view name) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return false;
    if (!j->is_object()) {
        Error(path, "expected an object");
        return false;
    }
    scopes_.push_back(Scope{j, path, {}, false, true});
    return true;
}

void JsonFieldReader::EndRecord() {
    // Must come before the pop, while the record's list of visited names still exists.
    CheckUnknown(scopes_.back());
    scopes_.pop_back();
}

bool JsonFieldReader::BeginArray(std::string_view name, size_t& size) {
    std::string path;
    const json* j = Value(name, path);
    if (!j) return false;
    // Null reads as an empty list. A scope is still pushed, so EndArray is due here too.
    if (j->is_null()) {
        size = 0;
        scopes_.push_back(Scope{j, path, {}, true, false});
        return true;
    }
    if (!j->is_array()) {
        Error(path, "expected a list");
        return false;
    }
    size = j->size();
    scopes_.push_back(Scope{j, path, {}, true, false});
    return true;
}

// `index` must be below the size given by BeginArray. The element's scope does not report unknown
// keys; if the element is a record, BeginRecord with an empty name opens a second scope on the
// same JSON, and that one reports them.
void JsonFieldReader::BeginElement(size_t index) {
    const Scope& array = scopes_.back();
    scopes_.push_back(Scope{&(*array.json)[index], array.path + "[" + std::to_string(index) + "]", {}, false, false});
}

void JsonFieldReader::EndElement() { scopes_.pop_back(); }
void JsonFieldReader::EndArray() { scopes_.pop_back(); }

}  // namespace engine
