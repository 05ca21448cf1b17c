#pragma once
// Moves a set of sea pieces together along their local Z axis as one slow wave. The wave turns at the two
// bounds and takes a new random speed on every leg; each piece keeps a small random offset from the wave
// and never leaves the bounds.
#include <vector>

#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class SeaAnimator : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> seaObjects;  // entries may be empty
    float maxZ = 2.0f;
    float minZ = -10.0f;
    float minSpeed = 1.0f;
    float maxSpeed = 4.0f;
    float cohesionSpread = 0.4f;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    float WaveZ() const { return waveZ; }
    float WaveSpeed() const { return waveSpeed; }
    int WaveDirection() const { return waveDirection; }

private:
    void PlacePieces();

    float waveZ = 0.0f;
    float waveSpeed = 0.0f;
    int waveDirection = -1;
    std::vector<float> objectOffsets;
};

}  // namespace Velmor::Quenderholt
