// A scene file: read by the asset database among the shipped assets, then its objects copied into the
// running engine as a scene load does.
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::StartWithShippedAssets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartWithShippedAssets().WithInput(data, size, "scenes/Fuzz.json", [](engine::Asset* made) {
        auto* scene = dynamic_cast<engine::SceneAsset*>(made);
        if (!scene) return;
        std::vector<const engine::GameObject*> roots;
        for (const auto& root : scene->roots) {
            if (root) roots.push_back(root.Get());
        }
        fuzzing::InstantiateAndDestroy(roots);
    });
    return 0;
}
