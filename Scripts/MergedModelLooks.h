#pragma once
// Folds a model built of many plain-coloured primitive parts into one mesh with one material, so that it draws
// in a single call: the parts' colours go into a small palette texture and every vertex points at its part's
// colour. The station shows a page of nine skins through stencil masks, where every model needs materials of
// its own; without folding, each part of each model would be a draw call.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace Velmor::Quenderholt {

class MergedModelLooks {
public:
    static constexpr const char* MergedObjectName = "Merged_Look";

    // Replaces the foldable parts of `model`, an instance of `source`, by one renderer on a child named
    // "Merged_Look". A part folds when it is shown, has a mesh and one untextured material of the "Lit"
    // shader; others stay as they are. Fewer than two foldable parts: nothing changes. The mesh, palette
    // and material are made once per source and shared by every model folded from it.
    void Fold(engine::GameObject* model, const engine::GameObject* source);

private:
    struct Look {
        std::shared_ptr<engine::Mesh> mesh;
        std::unique_ptr<engine::Texture> palette;
        std::unique_ptr<engine::Material> material;
    };
    static bool Foldable(const engine::MeshRenderer& renderer, const engine::GameObject& model);
    static Look Build(engine::GameObject& model, const std::vector<engine::MeshRenderer*>& parts);

    std::map<const engine::GameObject*, Look> looks_;
};

}  // namespace Velmor::Quenderholt
