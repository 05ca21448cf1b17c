#pragma once
// Reads serialized fields from JSON through a class's Fields declaration. Every problem is reported once,
// naming the file and the field path ("gridCells[3]"); the rest of the object still loads.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Serialization.h"

namespace engine {

class GameObject;

struct JsonReadContext {
    std::string file;                 // for messages
    // Resolves "#id" references inside the tree being loaded (null when there is no tree).
    std::function<GameObject*(std::string_view id)> findLocal;
    int errors = 0;
    // References that could not be resolved yet: the caller runs them once the tree exists.
    std::vector<std::function<void()>> deferred;
};

// Reads `json` (an object) into `target` through its Fields; keys listed in `reserved` are not fields.
// Unknown keys and wrong types are errors.
template <class T>
void ReadFields(const nlohmann::json& json, T& target, JsonReadContext& context, std::string_view path,
                const std::vector<std::string_view>& reserved = {});

// A JSON number as an int: a whole number (1 or 1.0) within the int range. False with `error` set otherwise;
// a float beyond the range is never converted (that would be undefined).
bool ReadWholeNumber(const nlohmann::json& value, int& out, std::string& error);

// The visitor behind ReadFields.
class JsonFieldReader final : public FieldVisitor {
public:
    JsonFieldReader(const nlohmann::json& root, JsonReadContext& context, std::string basePath,
                    const std::vector<std::string_view>& reserved);
    void Finish();  // reports unknown keys of the root object

    void Leaf(std::string_view name, bool& v) override;
    void Leaf(std::string_view name, int& v) override;
    void Leaf(std::string_view name, float& v) override;
    void Leaf(std::string_view name, double& v) override;
    void Leaf(std::string_view name, std::string& v) override;
    void Leaf(std::string_view name, Vector2& v) override;
    void Leaf(std::string_view name, Vector3& v) override;
    void Leaf(std::string_view name, Vector4& v) override;
    void Leaf(std::string_view name, Vector2Int& v) override;
    void Leaf(std::string_view name, Vector3Int& v) override;
    void Leaf(std::string_view name, Quaternion& v) override;
    void Leaf(std::string_view name, Color& v) override;
    void ObjectRef(std::string_view name, RefBase& ref, const RefTarget& target) override;
    void AssetRef(std::string_view name, Asset*& asset, const AssetTarget& target) override;
    void Bound(std::string_view name, int& v, int lo, int hi) override;
    void Bound(std::string_view name, float& v, float lo, float hi) override;
    bool BeginRecord(std::string_view name) override;
    void EndRecord() override;
    bool BeginArray(std::string_view name, size_t& size) override;
    void BeginElement(size_t index) override;
    void EndElement() override;
    void EndArray() override;

private:
    struct Scope {
        const nlohmann::json* json;
        std::string path;
        std::vector<std::string> seen;
        bool isArray = false;
        bool reportUnknown = true;
    };
    const nlohmann::json* Value(std::string_view name, std::string& path);
    void Error(const std::string& path, const std::string& message);
    template <class V, class F>
    void ReadNumbers(std::string_view name, V& out, int count, F&& assign);
    template <class V, class F>
    void ReadWholeNumbers(std::string_view name, V& out, int count, F&& assign);
    void CheckUnknown(const Scope& scope);
    template <class V>
    void KeepWithin(std::string_view name, V& v, V lo, V hi);

    JsonReadContext& context_;
    std::vector<Scope> scopes_;
    std::vector<std::string_view> reserved_;
};

template <class T>
void ReadFields(const nlohmann::json& json, T& target, JsonReadContext& context, std::string_view path,
                const std::vector<std::string_view>& reserved) {
    JsonFieldReader reader(json, context, std::string(path), reserved);
    target.Fields(reader);
    reader.Finish();
}

}  // namespace engine
