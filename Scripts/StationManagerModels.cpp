// The station's 3D half: a live model of each skin in its slot, cut to the slot by a stencil mask that shares
// the slot's reference, sliding in when the station opens and drawn flat while the skin is locked; and the
// showcase of the equipped locomotive with its wagons, which drive on out of view when another skin is
// equipped while the new ones drive in.
#include <algorithm>
#include <cmath>
#include <string>

#include "AudioManager.h"
#include "GameLayers.h"
#include "LevelElement.h"
#include "NameMatch.h"
#include "StationManager.h"
#include "TrainController.h"
#include "UI/UIStation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"

namespace Velmor::Quenderholt {

namespace {

constexpr const char* StencilSubjectShaderName = "Custom/URP_StencilSubject";

// A child matches its trimmed name exactly (ignoring case) or holds the name anywhere in it.
engine::GameObject* FindChildByNameRecursive(engine::GameObject* parent, std::string_view name) {
    if (!parent || name.empty()) return nullptr;
    // Walks depth first: a child is tested before its own children, and they before its next
    // sibling. The first match met wins, so a partial match met early beats an exact one further
    // on.
    for (engine::Transform* child : parent->transform()->Children()) {
        engine::GameObject* object = child->gameObject();
        const std::string& childName = object->Name();
        if (EqualsIgnoringCase(Trimmed(childName), Trimmed(name)) || ContainsIgnoringCase(childName, name)) return object;
        if (engine::GameObject* deeper = FindChildByNameRecursive(object, name)) return deeper;
    }
    return nullptr;
}

void SetLayerRecursively(engine::GameObject* object, int layer) {
    if (!object) return;
    object->SetLayer(layer);
    for (engine::Transform* child : object->transform()->Children()) SetLayerRecursively(child->gameObject(), layer);
}

// The layer of that name, or `fallback` when the game has none.
int LayerOr(std::string_view name, int fallback) {
    const int layer = GameLayers::NameToLayer(name);
    return layer >= 0 ? layer : fallback;
}

// Both forms, so that a shader reading the reference as an integer finds it as well as one reading a float.
void SetReference(engine::Material& material, int ref) {
    material.SetInt("_RefValue", ref);
    material.SetFloat("_RefValue", static_cast<float>(ref));
}

// The first of the colour properties the material has, else white.
engine::Color OriginalColour(const engine::Material& material) {
    for (const char* name : {"_BaseColor", "_Color", "_Tint"}) {
        if (material.HasProperty(name)) return material.GetColor(name);
    }
    return engine::Color::White();
}

// The first property the material has decides, even when it holds no texture: a null `_BaseMap` is
// returned as it is, without a look at `_MainTex`.
engine::Texture* OriginalTexture(const engine::Material& material) {
    if (material.HasProperty("_BaseMap")) return material.GetTexture("_BaseMap");
    if (material.HasProperty("_MainTex")) return material.GetTexture("_MainTex");
    return nullptr;
}

void SetColourProperties(engine::Material& material, const engine::Color& colour) {
    for (const char* name : {"_BaseColor", "_Color", "_Tint"}) {
        if (material.HasProperty(name)) material.SetColor(name, colour);
    }
}

// A showcase model is a look only: the template's gameplay parts (a wagon's follower, its trigger) would
// otherwise be found by the level as a car of the train.
void StripToLooks(engine::GameObject* model) {
    // The parts are gathered first and destroyed after the walk, since destroying them inside it
    // would change the component lists being walked. Inactive children are visited too.
    std::vector<engine::Component*> gameplay;
    model->VisitHierarchy(true, [&](const engine::GameObject& go) {
        for (const auto& c : go.Components()) {
            engine::Component* component = c.get();
            if (dynamic_cast<engine::Transform*>(component) || dynamic_cast<engine::MeshFilter*>(component) ||
                dynamic_cast<engine::MeshRenderer*>(component))
                continue;
            gameplay.push_back(component);
        }
        return true;
    });
    for (engine::Component* component : gameplay) engine::DestroyImmediate(component);
}

float LocalZ(const engine::GameObject* object) { return object->transform()->LocalPosition().z; }

void SetLocalZ(engine::GameObject* object, float z) {
    engine::Vector3 p = object->transform()->LocalPosition();
    p.z = z;
    object->transform()->SetLocalPosition(p);
}

void SetLocalX(engine::GameObject* object, float x) {
    engine::Vector3 p = object->transform()->LocalPosition();
    p.x = x;
    object->transform()->SetLocalPosition(p);
}

}  // namespace

void PlaceholderSlot::Fields(engine::FieldVisitor& v) {
    v("placeholder", placeholder);
    v("startZ", startZ);
    v("finishZ", finishZ);
}

// --- slot models ------------------------------------------------------------------------------------------

void StationManager::Spawn3DModelInSlot(int skinIndex, engine::GameObject* slot) {
    if (!trainSkinData || skinIndex < 0 || skinIndex >= SkinCount() || !slot) return;
    const TrainSkinEntry& entry = trainSkinData->trainSkins[static_cast<size_t>(skinIndex)];
    if (!entry.modelPrefab) return;
    // Mask and model must carry the same reference for the cut to work, and MakeSlotMask works out
    // the same sum by itself. Skin 4 gives 104 in both, and skin 5 gives 105, so neighbouring
    // slots stay apart.
    const int ref = skinIndex + StencilReferenceBase;
    UIStation* station = uiStation.Get();
    MakeSlotMask(skinIndex, slot);

    engine::GameObject* anchor = nullptr;
    // The names run from the most particular to the loosest, led by the station's own placeholder
    // name, and the first one found in the slot wins.
    std::vector<std::string> names;
    if (station && station->uiTrainPlaceholder) names.push_back(station->uiTrainPlaceholder->Name());
    for (const char* name : {"Train_Placeholder", "TrainPlaceholder", "ModelPlaceholder", "Placeholder"}) names.emplace_back(name);
    for (const std::string& name : names) {
        if ((anchor = FindChildByNameRecursive(slot, name))) break;
    }

    // The model becomes a sibling of the anchor, not its child: the anchor's local place then
    // means the same for the model, and switching the anchor off below does not hide it.
    engine::Transform* parent = anchor && anchor->transform()->Parent() ? anchor->transform()->Parent() : slot->transform();
    engine::GameObject* model = engine::Instantiate(entry.modelPrefab.Get(), parent);
    model->SetName(fmt::format("UI_3D_Model_Skin_{}_{}", skinIndex, entry.id));
    mergedLooks_->Fold(model, entry.modelPrefab.Get());
    const int uiLayer = GameLayers::NameToLayer("UI");
    if (uiLayer < 0) engine::Log::Warning("Layer 'UI' not found! Defaulting to slot parent layer.");
    SetLayerRecursively(model, uiLayer >= 0 ? uiLayer : slot->Layer());

    const bool slides = station && station->animateSlotModels;
    // The skin's depth offset turns into a sideways shift here: an offset z of 0.5 moves the model
    // 40 units along x. It goes into both the start and the finish of the slide.
    const float xo = SkinDepthToSlotShift * entry.offsetPosition.z;
    engine::Transform* placed = model->transform();
    // A slot without an anchor borrows the pose of the station's shared placeholder, which is left
    // active. With neither, the model sits at the slot's origin, shifted by `xo`, at scale 1.
    engine::GameObject* shape = anchor ? anchor : (station ? station->uiTrainPlaceholder.Get() : nullptr);
    if (shape) {
        const engine::Transform* from = shape->transform();
        const engine::Vector3 at = from->LocalPosition();
        placed->SetLocalPosition({xo + (slides ? station->slotStartX : at.x), at.y, at.z});
        placed->SetLocalRotation(from->LocalRotation());
        placed->SetLocalScale(from->LocalScale());
        if (anchor) anchor->SetActive(false);
    } else {
        placed->SetLocalPosition({xo, 0.0f, 0.0f});
        placed->SetLocalRotation(engine::Math::Identity());
        placed->SetLocalScale(engine::Vector3(1.0f));
    }

    UISlotModelData record;
    record.model = model;
    record.skinIndex = skinIndex;
    record.startX = placed->LocalPosition().x;
    record.targetFinishX = xo + (station ? station->slotFinishX : 0.0f);
    // Counts from the slot's place on its page: with the default stagger of 0.12 s, skin 11 is
    // third on the second page and waits 2 x 0.12 = 0.24 s.
    record.delayTimer = SlotArrivalDelay(skinIndex);
    if (!stencilSubjectShader) stencilSubjectShader = engine::Shader::Find(StencilSubjectShaderName);
    if (stencilSubjectShader) {
        SwitchToStencilShader(record, ref);
    } else {
        // Without the shader the model still joins the list and slides, but it has no recorded
        // renderers, so RefreshSlot3DModelColors leaves it in its own colours even while locked.
        engine::Log::Error(
            "[StationManager] Shader 'Custom/URP_StencilSubject' is missing from this build, so station skins are drawn "
            "without the stencil mask. Assign StencilSubject to StationManager > Stencil Subject Shader in the Game scene.");
    }
    spawnedSlotModels->push_back(std::move(record));
}

// Returns null without a station or a zone template; the caller does not look at the result and
// builds the model all the same.
engine::GameObject* StationManager::MakeSlotMask(int skinIndex, engine::GameObject* slot) {
    UIStation* station = uiStation.Get();
    if (!station || !station->trainZoneTemplate) return nullptr;
    const engine::GameObject* zoneTemplate = station->trainZoneTemplate.Get();
    engine::GameObject* mask = engine::Instantiate(zoneTemplate, slot->transform());
    mask->SetName(fmt::format("Train_Zone_{}", skinIndex));
    mask->SetActive(true);
    SetLayerRecursively(mask, LayerOr("UI", slot->Layer()));
    for (engine::MeshRenderer* renderer : mask->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        std::vector<engine::Material*> materials = renderer->materials();
        for (engine::Material* material : materials) SetReference(*material, skinIndex + StencilReferenceBase);
        renderer->SetMaterials(materials);
    }
    return mask;
}

// Moves one model's materials to the stencil shader and records what they had. The texture and
// colour lists run parallel to the renderer's materials, a null texture included, and
// RefreshSlot3DModelColors relies on that order.
void StationManager::SwitchToStencilShader(UISlotModelData& record, int ref) {
    engine::GameObject* model = record.model.Get();
    for (engine::MeshRenderer* renderer : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        RendererTextureData data;
        data.renderer = renderer;
        std::vector<engine::Material*> materials = renderer->materials();
        for (engine::Material* material : materials) {
            // Texture and colour are read before SetShader, because the lookup goes by the
            // properties the material has, and the new shader may not have the same ones.
            engine::Texture* texture = OriginalTexture(*material);
            data.textures.push_back(texture);
            data.colors.push_back(OriginalColour(*material));
            material->SetShader(stencilSubjectShader);
            if (texture) material->SetTexture("_BaseMap", texture);
            SetReference(*material, ref);
        }
        renderer->SetMaterials(materials);
        record.renderersData.push_back(std::move(data));
    }
}

// Has to run again after the owned skins change. A locked skin has its texture switched off and
// takes one flat colour; an unlocked one gets back the colours recorded in SwitchToStencilShader.
void StationManager::RefreshSlot3DModelColors() {
    UIStation* station = uiStation.Get();
    if (!station) return;
    for (UISlotModelData& record : *spawnedSlotModels) {
        if (!record.model) continue;
        const bool unlocked = IsUnlocked(record.skinIndex);
        for (RendererTextureData& data : record.renderersData) {
            engine::MeshRenderer* renderer = data.renderer.Get();
            if (!renderer) continue;
            const auto& materials = renderer->sharedMaterials();
            for (size_t m = 0; m < materials.size(); ++m) {
                engine::Material* material = materials[m];
                if (!material) continue;
                if (material->HasProperty("_UseTexture")) material->SetFloat("_UseTexture", unlocked ? 1.0f : 0.0f);
                if (!unlocked) SetColourProperties(*material, station->lockedColor);
                else if (m < data.colors.size()) SetColourProperties(*material, data.colors[m]);
            }
        }
    }
}

// Advances the slide by one frame. A hidden model is skipped before its delay is counted, so its
// wait and its slide stand still until it is shown.
void StationManager::AnimateUISlotModels() {
    UIStation* station = uiStation.Get();
    if (!station || !station->animateSlotModels || spawnedSlotModels->empty()) return;
    const float dir = station->slotFinishX - station->slotStartX >= 0.0f ? 1.0f : -1.0f;
    const float dt = engine::Time::deltaTime();
    for (UISlotModelData& record : *spawnedSlotModels) {
        engine::GameObject* model = record.model.Get();
        if (!model || !model->ActiveInHierarchy()) continue;
        if (record.delayTimer > 0.0f) {
            // The frame that ends the delay does not move the model: a wait of 0.12 s at 0.05 s a
            // frame goes to 0.07, 0.02 and -0.03, and the slide starts in the fourth frame.
            record.delayTimer -= dt;
            continue;
        }
        const float x = model->transform()->LocalPosition().x;
        if ((dir > 0.0f && x < record.targetFinishX) || (dir < 0.0f && x > record.targetFinishX)) {
            const float next = x + station->slotMoveSpeed * dir * dt;
            // The clamp stops the model exactly on its target: at x 95 with a step of 20 towards
            // 100 it lands on 100, not 115, and the test above then leaves it there.
            SetLocalX(model, dir > 0.0f ? std::min(next, record.targetFinishX) : std::max(next, record.targetFinishX));
        }
    }
}

void StationManager::PlaySlotEntranceAnimations(bool playSound) {
    if (playSound && isInitialized) {
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick02();
    }
    for (UISlotModelData& record : *spawnedSlotModels) {
        engine::GameObject* model = record.model.Get();
        if (!model) continue;
        SetLocalX(model, record.startX);
        record.delayTimer = SlotArrivalDelay(record.skinIndex);
    }
    ResetShowcasePositions();
}

// --- showcase ---------------------------------------------------------------------------------------------

void StationManager::ResetShowcasePositions() {
    auto reset = [](PlaceholderSlot& slot) {
        if (engine::GameObject* model = slot.activeModel.Get()) SetLocalZ(model, slot.startZ);
    };
    reset(trainPlaceholder);
    for (PlaceholderSlot& wagon : wagonPlaceholders) reset(wagon);
}

// Replaces any earlier request: a routine still waiting is stopped, so of several skins equipped
// in quick succession only the last is shown. The skin stays in pendingShowcaseSkin_ until the
// routine carries it out, which lets a request outlast a hidden station.
void StationManager::RequestShowcaseUpdate(int skinIndex, bool playSound) {
    if (showcaseTransitionCoroutine) StopRoutine(showcaseTransitionCoroutine);
    showcaseTransitionCoroutine = {};
    pendingShowcaseSkin_ = skinIndex;
    if (!gameObject()->ActiveInHierarchy()) return;  // carried out when the station is shown again
    const engine::RoutineHandle handle = StartRoutine(ShowcaseTransitionRoutine(skinIndex, playSound));
    // If the routine has already ended inside StartRoutine, the pending skin is -1 and the handle
    // is not kept, so showcaseTransitionCoroutine does not name a finished routine.
    if (pendingShowcaseSkin_ >= 0) showcaseTransitionCoroutine = handle;  // waiting for the showcase to rest
}

engine::Routine StationManager::ShowcaseTransitionRoutine(int skinIndex, bool playSound) {
    while (IsShowcaseInMotion()) co_await engine::NextFrame();
    showcaseTransitionCoroutine = {};
    pendingShowcaseSkin_ = -1;
    Update3DShowcase(skinIndex, playSound);
}

// A place without a model counts as at rest, and models driving out are not looked at. With the
// tolerance of 0.05, a model at 9.96 has arrived at 10, while one at 9.9 has not.
bool StationManager::IsShowcaseInMotion() const {
    const auto moving = [](const PlaceholderSlot& slot) {
        const engine::GameObject* model = slot.activeModel.Get();
        return model && std::abs(LocalZ(model) - slot.finishZ) > ShowcaseRestTolerance;
    };
    return moving(trainPlaceholder) || std::any_of(wagonPlaceholders.begin(), wagonPlaceholders.end(), moving);
}

void StationManager::Update3DShowcase(int skinIndex, bool playSound) {
    if (playSound) {
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick02();
    }
    if (!trainSkinData) return;
    const int count = SkinCount();
    const TrainSkinEntry* entry =
        skinIndex >= 0 && skinIndex < count ? &trainSkinData->trainSkins[static_cast<size_t>(skinIndex)] : nullptr;

    engine::GameObject* wagonTemplate = nullptr;
    if (TrainController* train = trainPrefab.Get()) {
        if (train->wagonSkinData && !train->wagonSkinData->wagonSkins.empty()) {
            const auto& wagons = train->wagonSkinData->wagonSkins;
            // The index is held to the list, as there may be fewer wagon skins than locomotive
            // skins: with four wagon skins, locomotive skin 6 is shown with wagon skin 3.
            const int c = std::clamp(skinIndex, 0, static_cast<int>(wagons.size()) - 1);
            wagonTemplate = wagons[static_cast<size_t>(c)].wagonPrefab.Get();
        } else {
            wagonTemplate = train->selectedWagonPrefab.Get();
        }
    }

    SpawnModelOnSlot(&trainPlaceholder, entry ? entry->modelPrefab.Get() : nullptr,
                     entry ? entry->offsetPosition : engine::Vector3(0.0f), 0.0f);
    engine::GameObject* locoPlaceholder = trainPlaceholder.placeholder.Get();
    for (PlaceholderSlot& wagon : wagonPlaceholders) {
        engine::GameObject* placeholder = wagon.placeholder.Get();
        // Each wagon keeps its distance from the locomotive: with placeholders at z 1 and -4 the
        // offset is -5, so for a locomotive driving from -10 to 10 the wagon drives from -15 to 5.
        // Both cover 20 units at the same speed and stay in formation.
        const float zOff = locoPlaceholder && placeholder ? LocalZ(placeholder) - LocalZ(locoPlaceholder) : 0.0f;
        SpawnModelOnSlot(&wagon, wagonTemplate, engine::Vector3(0.0f), zOff);
    }
}

// Hands the old model to the exit list and puts a new one at the start of the drive. A null
// template only clears the place; without a placeholder nothing changes.
void StationManager::SpawnModelOnSlot(PlaceholderSlot* slot, engine::GameObject* templateObject, engine::Vector3 offset,
                                      float zOff) {
    if (!slot || !slot->placeholder) return;
    engine::GameObject* placeholder = slot->placeholder.Get();
    placeholder->SetActive(true);
    if (engine::GameObject* old = slot->activeModel.Get()) {
        // The exit list takes over destroying the old model. Distance and speed are fixed now: one
        // resting at z 10 leaves at z 20, about 3.3 s later at the default speed of 3.
        exitingModels->push_back({old, LocalZ(old) + ExitDistance, showcaseMoveSpeed});
    }
    slot->activeModel = nullptr;
    if (slot != &trainPlaceholder && trainPlaceholder.placeholder) {
        slot->startZ = trainPlaceholder.startZ + zOff;
        slot->finishZ = trainPlaceholder.finishZ + zOff;
    }
    if (templateObject) {
        engine::Transform* from = placeholder->transform();
        // The placeholder is switched off at the end, so the model goes under its parent; as a
        // child of the placeholder it would be hidden too.
        engine::Transform* parent = from->Parent() ? from->Parent() : transform();
        engine::GameObject* model = engine::Instantiate(templateObject, from->Position(), from->Rotation(), parent);
        StripToLooks(model);
        mergedLooks_->Fold(model, templateObject);
        const engine::Vector3 at = from->LocalPosition();
        // Only the x and y of the offset are used, since z belongs to the drive and begins at
        // startZ.
        model->transform()->SetLocalPosition({offset.x + at.x, offset.y + at.y, slot->startZ});
        model->transform()->SetLocalRotation(from->LocalRotation());
        model->transform()->SetLocalScale(from->LocalScale());
        SetLayerRecursively(model, LayerOr("UICam", placeholder->Layer()));
        slot->activeModel = model;
    }
    placeholder->SetActive(false);
}

void StationManager::AnimateShowcaseSkins() {
    AnimateSlot(&trainPlaceholder);
    for (PlaceholderSlot& wagon : wagonPlaceholders) AnimateSlot(&wagon);
}

void StationManager::AnimateSlot(PlaceholderSlot* slot) {
    engine::GameObject* model = slot ? slot->activeModel.Get() : nullptr;
    if (!model) return;
    const float dir = slot->finishZ - slot->startZ >= 0.0f ? 1.0f : -1.0f;
    const float z = LocalZ(model);
    if ((dir > 0.0f && z < slot->finishZ) || (dir < 0.0f && z > slot->finishZ)) {
        const float next = z + dir * showcaseMoveSpeed * engine::Time::deltaTime();
        SetLocalZ(model, dir > 0.0f ? std::min(next, slot->finishZ) : std::max(next, slot->finishZ));
    }
}

void StationManager::AnimateExitingModels() {
    std::vector<ExitingShowcaseModel>& exiting = *exitingModels;
    // Runs from the back, so that an erase shifts only entries already dealt with.
    for (size_t i = exiting.size(); i-- > 0;) {
        engine::GameObject* model = exiting[i].model.Get();
        if (!model) {
            exiting.erase(exiting.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float z = LocalZ(model) + exiting[i].moveSpeed * engine::Time::deltaTime();
        SetLocalZ(model, z);
        if (z >= exiting[i].targetZ) {
            engine::Destroy(model);
            exiting.erase(exiting.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace Velmor::Quenderholt
