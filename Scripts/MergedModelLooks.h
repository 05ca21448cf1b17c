#pragma once
// The station shows a page of nine skins through stencil masks, where every model needs materials of its
// own; without folding, each plain-coloured part of each model would be a draw call. The parts chosen here
// are merged into one mesh with one palette material (engine/render/StaticBatching.h).
#include <map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/StaticBatching.h"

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
    static bool Foldable(const engine::MeshRenderer& renderer, const engine::GameObject& model);

    std::map<const engine::GameObject*, engine::PaletteLook> looks_;
};

}  // namespace Velmor::Quenderholt
