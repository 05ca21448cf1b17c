/*
 * Stores type records and finds them by C++ type or by name. Component records are keyed by type,
 * so an unnamed record made on first use and a named registration share one entry. Asset records
 * are keyed by name, and the first one registered under a name stays.
 */
#include "engine/core/TypeRegistry.h"

#include <deque>
#include <unordered_map>

namespace engine {
namespace {
struct Registry {
    // A deque keeps its elements in place when it grows at the end; the maps and the references
    // handed out point into it.
    std::deque<ComponentType> components;
    std::unordered_map<std::type_index, ComponentType*> componentsByType;
    std::unordered_map<std::string, ComponentType*> componentsByName;
    std::deque<AssetType> assets;
    std::unordered_map<std::string, AssetType*> assetsByName;
};
// Built on first use, so registrations run by static initializers in other source files find it
// ready.
Registry& Types() {
    static Registry registry;
    return registry;
}
}  // namespace

const ComponentType& TypeRegistry::AddComponentType(ComponentType type, bool named) {
    Registry& r = Types();
    auto it = r.componentsByType.find(type.type);
    ComponentType* entry;
    if (it != r.componentsByType.end()) {
        entry = it->second;
        // Renames in place, so references obtained before the named registration see the new name.
        if (named) entry->name = type.name;
    } else {
        r.components.push_back(std::move(type));
        entry = &r.components.back();
        r.componentsByType[entry->type] = entry;
    }
    if (named) r.componentsByName[entry->name] = entry;
    return *entry;
}

const ComponentType* TypeRegistry::FindComponentType(std::string_view name) {
    Registry& r = Types();
    auto it = r.componentsByName.find(std::string(name));
    return it == r.componentsByName.end() ? nullptr : it->second;
}

const AssetType& TypeRegistry::AddAssetType(AssetType type) {
    Registry& r = Types();
    auto it = r.assetsByName.find(type.name);
    if (it != r.assetsByName.end()) return *it->second;
    r.assets.push_back(std::move(type));
    AssetType* entry = &r.assets.back();
    r.assetsByName[entry->name] = entry;
    return *entry;
}

const AssetType* TypeRegistry::FindAssetType(std::string_view name) {
    Registry& r = Types();
    auto it = r.assetsByName.find(std::string(name));
    return it == r.assetsByName.end() ? nullptr : it->second;
}

}  // namespace engine
