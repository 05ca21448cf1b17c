#pragma once
// Plays the crash effects: an explosion at the train, then a smoke that stays until the next scene load.
// Persistent; created before the first scene.
#include <string>
#include <string_view>
#include <vector>

#include "ParticlesSystem.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Transform;
}

namespace Velmor::Quenderholt {

class ParticlesSystemManager : public engine::Component {
public:
    static ParticlesSystemManager* Instance() { return instance_.Get(); }

    // Spawns an explosion under `spawnSlot` (or `fallbackTransform` when there is no slot), and once it has
    // burnt out a smoke in its place. `trainId` is the equipped locomotive skin, "" when it has none.
    void PlayCrashParticles(ParticlesSystem* data, engine::Transform* spawnSlot, engine::Transform* fallbackTransform,
                            const std::string& trainId);
    // Destroys every smoke still alive; run on every scene load.
    void ClearAllParticles();

    // Runs once before the first scene loads: creates the persistent manager when there is none.
    static void AutoInitialize();

    // The smoke objects spawned since the last clear, destroyed ones included (tests, diagnostics).
    const std::vector<engine::Ref<engine::GameObject>>& ActiveSmokeParticles() const { return *activeSmokeParticles; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine CrashSequence(engine::Ref<ParticlesSystem> data, engine::Ref<engine::Transform> spawnSlot,
                                  engine::Ref<engine::Transform> fallbackTransform, std::string trainId);
    const ParticleSkinEntry* GetRandomValidEntry(const std::vector<ParticleSkinEntry>& list,
                                                 const std::string& currentTrainId, std::string_view typeName) const;
    engine::GameObject* SpawnEntry(const ParticleSkinEntry& entry, engine::Transform& target, const char* name) const;
    static float GetMaxParticleDuration(const engine::GameObject& effect);

    engine::NonCopied<std::vector<engine::Ref<engine::GameObject>>> activeSmokeParticles;
    engine::NonCopied<engine::EventToken> sceneLoadedToken_;

    static engine::Ref<ParticlesSystemManager> instance_;
};

}  // namespace Velmor::Quenderholt
