// The look of the train: the locomotive's skin models, the wagon template in use, the crash-particle data and
// spawn point, and the coin nose at the locomotive's front.
#include <algorithm>
#include <string>

#include "NameMatch.h"
#include "LevelElement.h"
#include "ParticlesSystem.h"
#include "ProjectSetting.h"
#include "TrainController.h"
#include "TrainNose.h"
#include "TrainSensor.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

namespace Velmor::Quenderholt {

void TrainController::InitializeAllSkins() {
    // These checks come before anything is destroyed, so a call that cannot rebuild the models
    // leaves the existing ones in place.
    if (!gameObject()->IsInLoadedScene() || !trainPlaceholder || !trainSkinData) return;
    for (const auto& model : skins_.models) {
        // Models from an earlier call are removed first, otherwise repeated calls would pile up
        // copies under the same parent.
        if (model) engine::Destroy(model.Get());
    }
    skins_.models.clear();

    engine::Transform* placeholder = trainPlaceholder.Get();
    placeholder->gameObject()->SetActive(true);
    // Models become siblings of the placeholder, so its local pose can be copied to them
    // unchanged. A placeholder without a parent falls back to the locomotive itself.
    engine::Transform* parent = placeholder->Parent() ? placeholder->Parent() : transform();
    const std::vector<TrainSkinEntry>& skins = trainSkinData->trainSkins;
    for (size_t i = 0; i < skins.size(); ++i) {
        const TrainSkinEntry& entry = skins[i];
        if (!entry.modelPrefab) {
            // The empty slot keeps model indices equal to skin indices. Skipping it would make
            // every later skin show the wrong model.
            skins_.models.emplace_back(nullptr);
            continue;
        }
        engine::GameObject* model =
            engine::Instantiate(entry.modelPrefab.Get(), placeholder->Position(), placeholder->Rotation(), parent);
        model->SetName(fmt::format("TrainSkin_Model_{}_{}", i, entry.id));
        // The local pose replaces the world pose given at creation. The entry's offset is added in
        // the parent's space, so it turns with the train.
        model->transform()->SetLocalPosition(placeholder->LocalPosition() + entry.offsetPosition);
        model->transform()->SetLocalRotation(placeholder->LocalRotation());
        model->transform()->SetLocalScale(placeholder->LocalScale());
        // Models start hidden; ApplySkinsUnremembered switches on the chosen one.
        model->SetActive(false);
        skins_.models.emplace_back(model);
    }
    placeholder->gameObject()->SetActive(false);
}

void TrainController::ApplySkins(int locoIndex, int wagonIndex) {
    // The requested indices are recorded as they came, before any clamping. ApplySkinsUnremembered
    // does the same visible work without this record.
    skins_.Request(locoIndex, wagonIndex);
    ApplySkinsUnremembered(locoIndex, wagonIndex);
}

void TrainController::ApplySkinsUnremembered(int locoIndex, int wagonIndex) {
    // Models are built on first use. If they cannot be built, the list stays empty and just the
    // wagon half below takes effect.
    if (skins_.models.empty()) InitializeAllSkins();
    const int models = static_cast<int>(skins_.models.size());
    if (models > 0) {
        // An index out of range is pulled to the nearest end instead of being refused: with five
        // models, 7 shows model 4 and -1 shows model 0, each with a warning.
        const int shown = std::clamp(locoIndex, 0, models - 1);
        if (shown != locoIndex) {
            engine::Log::Warning("[LOCO] '{}': locomotive skin {} is outside 0..{}; showing skin {}.",
                                 gameObject()->Name(), locoIndex, models - 1, shown);
        }
        for (int i = 0; i < models; ++i) {
            if (engine::GameObject* model = skins_.models[static_cast<size_t>(i)].Get()) model->SetActive(i == shown);
        }
    }
    if (wagonSkinData && !wagonSkinData->wagonSkins.empty()) {
        const int count = static_cast<int>(wagonSkinData->wagonSkins.size());
        const int chosen = std::clamp(wagonIndex, 0, count - 1);
        if (chosen != wagonIndex) {
            engine::Log::Warning("[LOCO] '{}': wagon skin {} is outside 0..{}; using wagon skin {}.",
                                 gameObject()->Name(), wagonIndex, count - 1, chosen);
        }
        const WagonSkinEntry& entry = wagonSkinData->wagonSkins[static_cast<size_t>(chosen)];
        // An entry without a prefab leaves the previous wagon template in use.
        if (entry.wagonPrefab) selectedWagonPrefab = entry.wagonPrefab;
    }
}

void TrainController::ApplySkinById(const std::string& locoID, const std::string& wagonID) {
    // An id that is not found, or a missing skin list, leaves the index at 0, so the first skin is
    // used. Where ids repeat, the first match wins.
    int loco = 0, wagon = 0;
    if (trainSkinData) {
        const auto& skins = trainSkinData->trainSkins;
        for (size_t i = 0; i < skins.size(); ++i) {
            if (skins[i].id == locoID) {
                loco = static_cast<int>(i);
                break;
            }
        }
    }
    if (wagonSkinData) {
        const auto& skins = wagonSkinData->wagonSkins;
        for (size_t i = 0; i < skins.size(); ++i) {
            if (skins[i].id == wagonID) {
                wagon = static_cast<int>(i);
                break;
            }
        }
    }
    // Goes through ApplySkins, so a choice made by id is recorded in the same way as one made by
    // index.
    ApplySkins(loco, wagon);
}

void TrainController::FetchSkinDataFromProjectSettings() {
    ProjectSetting* project = ProjectSetting::Instance();
    if (!project) return;
    // Skin data that is already assigned takes precedence; the project settings just fill the
    // gaps. A null result from them leaves the field as it was.
    if (!trainSkinData) {
        if (LevelElement* found = project->GetTrainSkinData()) trainSkinData = found;
    }
    if (!wagonSkinData) {
        if (LevelElement* found = project->GetWagonSkinData()) wagonSkinData = found;
    }
}

void TrainController::FetchParticlesDataFromProject() {
    if (particlesData) return;
    // Takes whichever particle asset the database finds first, and tries loading by name when
    // there is none. The field may still be null afterwards, which the crash sequence checks for.
    particlesData = engine::AssetDatabase::FindFirst<ParticlesSystem>();
    if (!particlesData) particlesData = engine::AssetDatabase::Load<ParticlesSystem>("Particles System");
}

void TrainController::FindSpawnPoint() {
    if (Particles_SpawnPoint) return;
    // The search covers descendants, not the locomotive's own object, and a failed search leaves
    // the field empty so that the next call tries again.
    if (engine::Transform* found = FindChildByNameRecursive(transform(), "Particles_SpawnPoint")) {
        Particles_SpawnPoint = found->gameObject();
    }
}

engine::Transform* TrainController::FindChildByNameRecursive(engine::Transform* parent, std::string_view targetName) {
    if (!parent) return nullptr;
    const std::string_view wanted = Trimmed(targetName);
    for (engine::Transform* child : parent->Children()) {
        // Names match regardless of case and surrounding spaces, so " particles_spawnpoint" is
        // found too. A child is tested before its own descendants, and its whole branch before the
        // next sibling, so the first match in that order is returned.
        if (EqualsIgnoringCase(Trimmed(child->gameObject()->Name()), wanted)) return child;
        if (engine::Transform* deeper = FindChildByNameRecursive(child, targetName)) return deeper;
    }
    return nullptr;
}

void TrainController::EnsureCoinNose() {
    TrainSensor* sensor = sensorFront.Get();
    // The search includes inactive children, so calling this again does not add a second nose,
    // even if the first is switched off. Without a front sensor there is no position to put it at.
    if (!sensor || gameObject()->GetComponentInChildren<TrainNose>(true)) return;
    engine::GameObject* nose = engine::GameObject::Create("Coin_Nose", gameObject()->GetScene());
    nose->transform()->SetParent(transform(), false);
    nose->transform()->SetLocalPosition(engine::Vector3(0.0f));
    nose->transform()->SetLocalRotation(engine::Math::Identity());
    nose->transform()->SetLocalScale(engine::Vector3(1.0f));
    // The world position is set after parenting, so the engine turns it into a local offset and
    // the nose rides along with the locomotive. It hangs from the locomotive and not from the
    // sensor.
    nose->transform()->SetPosition(sensor->transform()->Position());
    auto* trigger = nose->AddComponent<engine::SphereCollider>();
    trigger->SetIsTrigger(true);
    trigger->SetRadius(coinNoseRadius);
    // Added last, when the trigger beside it already has its radius.
    nose->AddComponent<TrainNose>();
}

}  // namespace Velmor::Quenderholt
