// A template file: read by the asset database among the shipped assets (it may copy their templates), then
// instantiated into the scene as the game does.
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::StartWithShippedAssets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartWithShippedAssets().WithInput(data, size, "templates/Fuzz.json", [](engine::Asset* made) {
        auto* asset = dynamic_cast<engine::TemplateAsset*>(made);
        if (asset && asset->Root()) fuzzing::InstantiateAndDestroy({asset->Root()});
    });
    return 0;
}
