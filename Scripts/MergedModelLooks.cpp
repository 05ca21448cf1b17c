/*
 * Merges the plain parts of a model into one mesh whose colours come from a one-row palette
 * texture. Fold gathers the parts, has Build make the look on the first instance of a source, then
 * removes the parts and hangs a single renderer on the model. The looks own the palette and
 * material that folded models use through plain pointers, so this object has to outlive those
 * models.
 */
#include "MergedModelLooks.h"

#include <algorithm>

#include "MeshBaking.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

namespace Velmor::Quenderholt {

namespace {

constexpr const char* FoldedShader = "Lit";

// Checks the part and its parents below the root. The root's own state is not looked at, so a
// model that is switched off can still be folded. A part outside the root counts as not shown.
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
    // A plain white texture leaves the colour unchanged, so it passes as untextured.
    if (texture && texture != engine::Texture::White()) return false;
    return ShownUpTo(*renderer.gameObject(), model);
}

MergedModelLooks::Look MergedModelLooks::Build(engine::GameObject& model, const std::vector<engine::MeshRenderer*>& parts) {
    std::vector<engine::Color> colours;
    std::vector<size_t> colourOfPart;
    for (engine::MeshRenderer* part : parts) {
        const engine::Color colour = part->sharedMaterial()->GetColor("_BaseColor");
        size_t index = 0;
        while (index < colours.size() && colours[index] != colour) ++index;
        if (index == colours.size()) colours.push_back(colour);
        colourOfPart.push_back(index);
    }

    Look look;
    look.palette = std::make_unique<engine::Texture>(static_cast<int>(colours.size()), 1);
    look.palette->SetName(model.Name() + " palette");
    // Point filtering and clamping keep neighbouring palette colours from blending into each
    // other.
    look.palette->filterMode = engine::FilterMode::Point;
    look.palette->wrapMode = engine::TextureWrapMode::Clamp;
    for (size_t i = 0; i < colours.size(); ++i) look.palette->SetPixel(static_cast<int>(i), 0, colours[i]);
    look.palette->Apply();

    look.mesh = std::make_shared<engine::Mesh>();
    engine::Mesh& mesh = *look.mesh;
    // Taking out the model's own placement leaves the vertices in its local space, so the mesh
    // fits other instances wherever they stand.
    const engine::Matrix4x4 toModel = glm::inverse(model.transform()->LocalToWorldMatrix());
    for (size_t p = 0; p < parts.size(); ++p) {
        const size_t first = AppendBakedMesh(mesh, *parts[p]->mesh(), toModel * parts[p]->transform()->LocalToWorldMatrix());
        // Aims at the middle of the colour's texel: colour 2 of 4 gives 2.5 / 4 = 0.625. The
        // part's vertices, from the first one appended, share this point.
        const engine::Vector2 uv((static_cast<float>(colourOfPart[p]) + 0.5f) / static_cast<float>(colours.size()), 0.5f);
        std::fill(mesh.uv.begin() + static_cast<std::ptrdiff_t>(first), mesh.uv.end(), uv);
    }
    mesh.RecalculateBounds();
    mesh.MarkChanged();

    look.material = std::make_unique<engine::Material>(engine::Shader::Find(FoldedShader));
    look.material->SetName(model.Name() + " merged");
    // White keeps the palette colours untinted.
    look.material->SetColor("_BaseColor", engine::Color::White());
    look.material->SetTexture("_MainTex", look.palette.get());
    return look;
}

void MergedModelLooks::Fold(engine::GameObject* model, const engine::GameObject* source) {
    if (!model) return;
    std::vector<engine::MeshRenderer*> parts;
    for (engine::MeshRenderer* renderer : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (Foldable(*renderer, *model)) parts.push_back(renderer);
    }
    if (parts.size() < 2) return;

    auto found = looks_.find(source);
    // Later instances reuse the look without their parts being read, so instances of one source
    // must have the same parts and colours.
    if (found == looks_.end()) found = looks_.emplace(source, Build(*model, parts)).first;
    const Look& look = found->second;

    for (engine::MeshRenderer* part : parts) {
        engine::GameObject* object = part->gameObject();
        // Must follow Build, which reads these meshes and materials. The objects themselves stay,
        // so children and other components survive.
        engine::DestroyImmediate(part);
        if (auto* filter = object->GetComponent<engine::MeshFilter>()) engine::DestroyImmediate(filter);
    }
    engine::GameObject* merged = engine::GameObject::Create(MergedObjectName, model->GetScene());
    merged->transform()->SetParent(model->transform(), false);
    merged->SetLayer(model->Layer());
    merged->AddComponent<engine::MeshFilter>()->SetMesh(look.mesh);
    merged->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(look.material.get());
}

}  // namespace Velmor::Quenderholt
