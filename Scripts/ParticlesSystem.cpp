/*
 * Registers the crash-effect asset type and passes its two entry lists, and each entry's settings,
 * to a field visitor under string names equal to the member names.
 */
#include "ParticlesSystem.h"

#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(ParticlesSystem);

void ParticleSkinEntry::Fields(engine::FieldVisitor& v) {
    v("prefab", prefab);
    v("offset", offset);
    v("scale", scale);
    v("looping", looping);
    v("specificTrainId", specificTrainId);
    v("trainId", trainId);
}

ParticlesSystem::ParticlesSystem() { SetName("Particles System"); }

void ParticlesSystem::Fields(engine::FieldVisitor& v) {
    v("explosionParticles", explosionParticles);
    v("smokeParticles", smokeParticles);
}

}  // namespace Velmor::Quenderholt
