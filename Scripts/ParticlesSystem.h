#pragma once
// The crash effects: the explosion and smoke entries the train picks from, each optionally kept for one
// locomotive skin.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

struct ParticleSkinEntry {
    engine::Ref<engine::GameObject> prefab;     // the effect template (may hold child effects)
    engine::Vector3 offset{0.0f, 0.0f, 0.0f};    // local position under the spawn slot
    engine::Vector3 scale{1.0f, 1.0f, 1.0f};
    bool looping = false;                        // given to every particle system of the spawned effect
    bool specificTrainId = false;                // valid only for `trainId`
    std::string trainId;

    void Fields(engine::FieldVisitor& v);
};

// Create menu: Data/Particles/Particles System.
class ParticlesSystem : public engine::Asset {
public:
    ParticlesSystem();

    // Explosion Particles
    std::vector<ParticleSkinEntry> explosionParticles;
    // Smoke Particles
    std::vector<ParticleSkinEntry> smokeParticles;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Velmor::Quenderholt
