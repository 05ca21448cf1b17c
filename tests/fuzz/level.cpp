// A level file: read by the asset database among the shipped assets, then built by the level builder.
#include <memory>

#include "fuzz/support/FuzzSupport.h"
#include "LevelBuilder.h"
#include "LevelData.h"
#include "ProjectSetting.h"
#include "engine/core/Transform.h"

namespace {

using namespace Velmor::Quenderholt;

struct Harness {
    // Without a project settings asset the builder places no sea and no rocks; the tests add one the same way.
    // A build copies shipped templates and runs no script that edits a shipped asset (no frame runs), so the
    // input's own assets are all there is to forget afterwards: reading the whole set again took nine tenths
    // of every input's time.
    fuzzing::ShippedAssets& assets = fuzzing::StartWithShippedAssets(
        [] {
            if (!ProjectSetting::Instance()) engine::AssetDatabase::Add(std::make_unique<ProjectSetting>());
        },
        fuzzing::ShippedAssets::Restore::ForgetInput);
    LevelBuilder* builder = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();

    void Run(const uint8_t* data, size_t size) {
        assets.WithInput(data, size, "levels/Fuzz.json", [&](engine::Asset* made) {
            auto* level = dynamic_cast<LevelData*>(made);
            if (!level) return;
            builder->BuildLevel(level);
            // What was built refers to the level and the shipped assets, which the next input may reload.
            engine::Transform* root = builder->transform();
            while (root->ChildCount() > 0) engine::DestroyImmediate(root->GetChild(root->ChildCount() - 1)->gameObject());
            builder->levelDataToBuild = nullptr;
        });
    }
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    harness->Run(data, size);
    return 0;
}
