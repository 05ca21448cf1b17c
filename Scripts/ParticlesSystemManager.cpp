/*
 * Creates one lasting manager before the first scene and plays each crash as a coroutine. The
 * routine picks a random explosion entry that fits the train's skin, spawns it, waits out its
 * longest particle time and destroys it, then picks and spawns a smoke that stays. Smokes go into
 * a shared list, which the scene-loaded subscription made in OnEnable empties. Targets, asset and
 * effects can vanish during the wait, so the routine holds them as Refs and tests them again
 * afterwards.
 */
#include "ParticlesSystemManager.h"

#include <algorithm>

#include "NameMatch.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(ParticlesSystemManager);

engine::Ref<ParticlesSystemManager> ParticlesSystemManager::instance_;

namespace {
// How long an effect without any particle system is left standing.
constexpr float kFallbackParticleDuration = 2.0f;

void ParticlesSystemManagerAutoInitialize() { ParticlesSystemManager::AutoInitialize(); }

// An entry without a prefab serves no train, and one not tied to a skin serves every train.
// Otherwise the ids are compared trimmed and without case, so " Red" serves "red"; a tied entry
// with a blank id serves only a train whose id is blank too.
bool ServesTrain(const ParticleSkinEntry& entry, const std::string& currentTrainId) {
    if (!entry.prefab) return false;
    if (!entry.specificTrainId) return true;
    return EqualsIgnoringCase(Trimmed(entry.trainId), Trimmed(currentTrainId));
}
}  // namespace
ENGINE_STARTUP_HOOK(engine::StartupStage::BeforeSceneLoad, ParticlesSystemManagerAutoInitialize);

void ParticlesSystemManager::AutoInitialize() {
    if (instance_) return;
    auto* go = engine::GameObject::Create("ParticlesSystemManager (Auto-Spawned)");
    auto* manager = go->AddComponent<ParticlesSystemManager>();
    // Awake takes the same two steps, so the outcome is the same whether or not it has already run
    // for this component.
    instance_ = manager;
    engine::DontDestroyOnLoad(go);
}

void ParticlesSystemManager::Awake() {
    if (!instance_) {
        instance_ = this;
        engine::DontDestroyOnLoad(gameObject());
    } else if (instance_.Get() != this) {
        // A later manager, such as one placed in a scene, removes its whole game object, including
        // other components on it.
        engine::Destroy(gameObject());
    }
}

void ParticlesSystemManager::OnEnable() {
    // A token of zero means not subscribed. The callback captures this, so OnDisable has to drop
    // it before the component goes away.
    if (*sceneLoadedToken_) return;
    *sceneLoadedToken_ = engine::SceneManager::sceneLoaded().Subscribe([this](engine::Scene&) { ClearAllParticles(); });
}

void ParticlesSystemManager::OnDisable() {
    if (!*sceneLoadedToken_) return;
    engine::SceneManager::sceneLoaded().Unsubscribe(*sceneLoadedToken_);
    *sceneLoadedToken_ = 0;
}

void ParticlesSystemManager::PlayCrashParticles(ParticlesSystem* data, engine::Transform* spawnSlot,
                                                engine::Transform* fallbackTransform, const std::string& trainId) {
    if (!data) {
        engine::Log::Error("[ParticlesSystemManager] Cannot play crash particles because ParticlesSystem asset is NULL!");
        return;
    }
    // The routine outlives this call, so its parameters turn the raw pointers into Refs and copy
    // the id.
    StartRoutine(CrashSequence(data, spawnSlot, fallbackTransform, trainId));
}

engine::Routine ParticlesSystemManager::CrashSequence(engine::Ref<ParticlesSystem> data,
                                                      engine::Ref<engine::Transform> spawnSlot,
                                                      engine::Ref<engine::Transform> fallbackTransform,
                                                      std::string trainId) {
    engine::Ref<engine::Transform> target = spawnSlot ? spawnSlot : fallbackTransform;
    if (!target) co_return;
    engine::Log::Info("[ParticlesSystemManager] Initiating crash particle sequence on parent '{}' for Train ID: '{}'",
                      engine::SafeForLog(target->Name()), engine::SafeForLog(trainId));

    // The entry points into the asset's own list, so it is used only before the wait. With no
    // fitting explosion there is no wait and the smoke follows at once.
    if (const ParticleSkinEntry* explosion = GetRandomValidEntry(data->explosionParticles, trainId, "Explosion")) {
        engine::Ref<engine::GameObject> spawned = SpawnEntry(*explosion, *target, "Explosion_Particle_Instance");
        if (spawned) {
            co_await engine::WaitForSeconds(GetMaxParticleDuration(*spawned));
            if (spawned) engine::Destroy(spawned.Get());
        }
    }

    // The asset may have been unloaded during the explosion.
    if (!target || !data) co_return;
    if (const ParticleSkinEntry* smoke = GetRandomValidEntry(data->smokeParticles, trainId, "Smoke")) {
        if (engine::GameObject* spawned = SpawnEntry(*smoke, *target, "Smoke_Particle_Instance"))
            activeSmokeParticles->push_back(spawned);
    }
}

const ParticleSkinEntry* ParticlesSystemManager::GetRandomValidEntry(const std::vector<ParticleSkinEntry>& list,
                                                                     const std::string& currentTrainId,
                                                                     std::string_view typeName) const {
    if (list.empty()) {
        engine::Log::Warning("[ParticlesSystemManager] No {} particles found in the list!", typeName);
        return nullptr;
    }
    std::vector<const ParticleSkinEntry*> candidates;
    for (const ParticleSkinEntry& entry : list) {
        if (ServesTrain(entry, currentTrainId)) candidates.push_back(&entry);
    }
    if (candidates.empty()) {
        engine::Log::Warning("[ParticlesSystemManager] No valid matching {} particle found for Train ID: '{}'!",
                             typeName, engine::SafeForLog(currentTrainId));
        return nullptr;
    }
    // Each candidate is equally likely. The index relies on Range leaving out its upper bound:
    // three candidates give 0, 1 or 2.
    return candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
}

engine::GameObject* ParticlesSystemManager::SpawnEntry(const ParticleSkinEntry& entry, engine::Transform& target,
                                                       const char* name) const {
    engine::GameObject* instance = engine::Instantiate(entry.prefab.Get(), &target, false);
    if (!instance) return nullptr;
    instance->SetName(name);
    engine::Transform* t = instance->transform();
    t->SetLocalPosition(entry.offset);
    t->SetLocalRotation(engine::Math::Identity());
    t->SetLocalScale(entry.scale);
    auto systems = instance->GetComponentsInChildren<engine::ParticleSystem>(true);
    // Every system gets its loop flag before the first Play, so none is started here with the
    // template's flag still set.
    for (engine::ParticleSystem* system : systems) system->main.loop = entry.looping;
    for (engine::ParticleSystem* system : systems) system->Play(true);
    return instance;
}

// A particle born at the very end of the emission still lives its full lifetime, so the two are
// added: duration 1.5 with a lifetime between 0.5 and 2 gives 3.5 seconds. The largest sum over
// all child systems wins. Looping is not considered, so a looping explosion is also removed after
// this time.
float ParticlesSystemManager::GetMaxParticleDuration(const engine::GameObject& effect) {
    float longest = 0.0f;
    for (const engine::ParticleSystem* system : effect.GetComponentsInChildren<engine::ParticleSystem>(true)) {
        const engine::MinMaxCurve& lifetime = system->main.startLifetime;
        float upperLifetime =
            lifetime.mode == engine::ParticleSystemCurveMode::TwoConstants ? lifetime.constantMax : lifetime.constant;
        longest = std::max(longest, system->main.duration + upperLifetime);
    }
    return longest > 0.0f ? longest : kFallbackParticleDuration;
}

void ParticlesSystemManager::ClearAllParticles() {
    auto& smokes = *activeSmokeParticles;
    // Refs to smokes already destroyed are skipped. An explosion still burning is not in this
    // list; its own routine removes it.
    for (auto it = smokes.rbegin(); it != smokes.rend(); ++it) {
        if (*it) engine::Destroy(it->Get());
    }
    smokes.clear();
}

}  // namespace Velmor::Quenderholt
