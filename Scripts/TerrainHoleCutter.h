#pragma once
// Marks a box-shaped hole in the terrain. The cutter draws nothing itself: every enabled cutter's box is
// published to the terrain shader's globals ("_HoleMatrices", "_HoleExtents", "_HoleActiveCount"), and the
// shader leaves out the ground inside each box. Only the first MaxHoles cutters, in enabling order, count.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

class TerrainHoleCutter : public engine::Component {
public:
    static constexpr int MaxHoles = 16;

    // Half-size of the hole in the cutter's own space, before its scale (a unit cube has 0.5 on each axis).
    engine::Vector3 halfExtents{0.5f, 0.5f, 0.5f};

    void Fields(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The cutters that are published, in enabling order (destroyed ones linger until the next publication).
    static const std::vector<engine::Ref<TerrainHoleCutter>>& ActiveCutters() { return active; }

private:
    static void PushAll();

    static std::vector<engine::Ref<TerrainHoleCutter>> active;
};

}  // namespace Velmor::Quenderholt
