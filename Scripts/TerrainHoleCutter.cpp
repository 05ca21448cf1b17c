/*
 * Gives shaders the position and size of the enabled cutters as global arrays of world-to-local
 * matrices and half extents, plus a count. The cutters share one static list: enabling and
 * disabling edit it and publish at once, while Update publishes from the front entry alone.
 */
#include "TerrainHoleCutter.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Shader.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TerrainHoleCutter);

std::vector<engine::Ref<TerrainHoleCutter>> TerrainHoleCutter::active;

void TerrainHoleCutter::Fields(engine::FieldVisitor& v) { v("halfExtents", halfExtents); }

void TerrainHoleCutter::OnEnable() {
    // A cutter listed twice would take two of the limited places.
    const bool listed = std::any_of(active.begin(), active.end(),
                                    [this](const engine::Ref<TerrainHoleCutter>& c) { return c.Get() == this; });
    if (!listed) active.emplace_back(this);
    PushAll();
}

void TerrainHoleCutter::OnDisable() {
    std::erase_if(active, [this](const engine::Ref<TerrainHoleCutter>& c) { return c.Get() == this; });
    // Needed when the last cutter goes, as no Update is left to bring the count to 0.
    PushAll();
}

// One cutter publishes per frame, so a cutter that moves or is rescaled shows at its new place next frame.
void TerrainHoleCutter::Update() {
    if (!active.empty() && active.front().Get() == this) PushAll();
}

void TerrainHoleCutter::PushAll() {
    std::erase_if(active, [](const engine::Ref<TerrainHoleCutter>& c) { return !c; });
    // Full-length arrays overwrite places a former cutter used.
    std::vector<engine::Matrix4x4> worldToLocal(MaxHoles, engine::Matrix4x4(1.0f));
    std::vector<engine::Vector4> extents(MaxHoles, engine::Vector4(0.0f));
    // Cutters beyond MaxHoles stay listed and move up when earlier ones leave.
    const int count = std::min(static_cast<int>(active.size()), MaxHoles);
    for (int i = 0; i < count; ++i) {
        const TerrainHoleCutter* cutter = active[static_cast<size_t>(i)].Get();
        worldToLocal[static_cast<size_t>(i)] = cutter->transform()->WorldToLocalMatrix();
        extents[static_cast<size_t>(i)] = engine::Vector4(cutter->halfExtents, 0.0f);
    }
    engine::Shader::SetGlobalMatrixArray("_HoleMatrices", worldToLocal);
    engine::Shader::SetGlobalVectorArray("_HoleExtents", extents);
    engine::Shader::SetGlobalFloat("_HoleActiveCount", static_cast<float>(count));
}

}  // namespace Velmor::Quenderholt
