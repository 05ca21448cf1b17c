/*
 * Picks out a model's mesh renderers that can share one palette material and merges them. The
 * parts are gathered anew for each model, while the look is built from the first model folded for
 * a source and then looked up by that source's address.
 */
#include "MergedModelLooks.h"

#include <utility>

#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

namespace Velmor::Quenderholt {

namespace {

constexpr const char* FoldedShader = "Lit";

// Walks up from the part and fails at the first inactive object. The root is accepted before its
// own flag is read, so a hidden model still folds; a part outside the root gives false.
bool ShownUpTo(const engine::GameObject& part, const engine::GameObject& root) {
    for (const engine::GameObject* go = &part; go; go = go->ParentObject()) {
        if (go == &root) return true;
        if (!go->ActiveSelf()) return false;
    }
    return false;
}

}  // namespace

bool MergedModelLooks::Foldable(const engine::MeshRenderer& renderer, const engine::GameObject& model) {
    const auto& materials = renderer.sharedMaterials();
    if (!renderer.engine::Component::Enabled() || materials.size() != 1 || !materials.front() || !renderer.mesh()) return false;
    const engine::Material& material = *materials.front();
    if (!material.shader() || material.shader()->Name() != FoldedShader) return false;
    engine::Texture* texture = material.GetTexture("_MainTex");
    // No texture and the engine's white texture both count as untextured.
    if (texture && texture != engine::Texture::White()) return false;
    return ShownUpTo(*renderer.gameObject(), model);
}

void MergedModelLooks::Fold(engine::GameObject* model, const engine::GameObject* source) {
    if (!model) return;
    std::vector<engine::MeshRenderer*> parts;
    for (engine::MeshRenderer* renderer : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (Foldable(*renderer, *model)) parts.push_back(renderer);
    }
    if (parts.size() < 2) return;

    auto found = looks_.find(source);
    if (found == looks_.end()) {
        engine::PaletteLook look = engine::BuildPaletteLook(*model, parts, engine::Shader::Find(FoldedShader));
        found = looks_.emplace(source, std::move(look)).first;
    }
    engine::ApplyPaletteLook(*model, parts, found->second, MergedObjectName);
}

}  // namespace Velmor::Quenderholt
