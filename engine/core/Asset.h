#pragma once
// Data assets and other loaded resources (materials, clips, textures, templates, scenes): named objects
// that live for the whole run and are shared by every scene.
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Serialization.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Asset : public Object {
public:
    Asset() = default;
    ~Asset() override = default;
    // The file it came from, relative to its asset root ("levels/level_01.json"); empty when made in code.
    const std::string& SourcePath() const { return sourcePath_; }
    void SetSourcePath(std::string path) { sourcePath_ = std::move(path); }
    virtual void Fields(FieldVisitor&) {}
    // Called once every asset of the load has its fields (references resolved).
    virtual void OnLoaded() {}

private:
    std::string sourcePath_;
};

template <class T>
const AssetTarget& AssetTargetOf() {
    static_assert(std::is_base_of_v<Asset, T>);
    static const AssetTarget target{&typeid(T), typeid(T).name(),
                                    [](Asset* a) { return dynamic_cast<T*>(a) != nullptr; }};
    return target;
}

}  // namespace engine
