#include "CameraController.h"

#include <algorithm>
#include <cmath>

#include "LevelBuilder.h"
#include "LevelData.h"
#include "LevelManager.h"
#include "TrainController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(CameraController);

namespace {
// After this many consecutive failed look-ups the absence is logged, once until a train is found again.
constexpr int SilentTrainLookups = 5;
}  // namespace

void CameraController::Fields(engine::FieldVisitor& v) {
    v("smoothSpeed", smoothSpeed);
    v("offset", offset);
    v("terrainMaterial", terrainMaterial);
    v("centerOnLevelX", centerOnLevelX);
    v("adaptiveZoom", adaptiveZoom);
    v("referenceGridWidth", referenceGridWidth);
    v("minZoomMultiplier", minZoomMultiplier);
}

void CameraController::Start() {
    cam = GetComponent<engine::Camera>();
    FindTrain();
}

void CameraController::TriggerShake(float duration, float magnitude) {
    shakeDuration = duration;
    maxShakeDuration = duration;
    shakeMagnitude = magnitude;
}

void CameraController::FindTrain() {
    if (TrainController* found = engine::FindObjectOfType<TrainController>(false)) {
        train = found->transform();
        framesWithoutTrain = 0;
        hasCalculatedMetrics = false;
        return;
    }
    if (framesWithoutTrain <= SilentTrainLookups && ++framesWithoutTrain > SilentTrainLookups) {
        engine::Log::Warning("CameraController: No object with TrainController found in the scene.");
    }
}

void CameraController::UpdateLevelMetrics() {
    float width = 0.0f;
    if (LevelManager* manager = LevelManager::Instance()) {
        levelCenterX = manager->GetLevelCenterX();
        width = manager->GetLevelGridSizeX();
    } else if (LevelBuilder* builder = engine::FindObjectOfType<LevelBuilder>(false);
               builder && builder->levelDataToBuild) {
        const float gridX = static_cast<float>(builder->levelDataToBuild->gridSizeX);
        levelCenterX = builder->worldTileSize * (gridX - 1.0f) * 0.5f;
        width = gridX;
    } else if (engine::GameObject* environment = engine::FindGameObject("Level_Environment");
               environment && environment->transform()->ChildCount() > 0) {
        float smallest = INFINITY;
        float largest = -INFINITY;
        for (engine::Transform* child : environment->transform()->Children()) {
            const float x = child->Position().x;
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
        levelCenterX = (smallest + largest) * 0.5f;
        width = std::max(10.0f, largest - smallest);
    } else {
        return;
    }
    levelGridWidth = width;
    hasCalculatedMetrics = true;
}

float CameraController::CurrentZoom() const {
    if (!adaptiveZoom || !hasCalculatedMetrics || !(referenceGridWidth > 0.0f)) return 1.0f;
    return std::max(minZoomMultiplier, levelGridWidth / referenceGridWidth);
}

void CameraController::FixedUpdate() {
    engine::Transform* followed = train.Get();
    if (!followed) {
        FindTrain();
        return;
    }
    if ((centerOnLevelX || adaptiveZoom) && !hasCalculatedMetrics) UpdateLevelMetrics();

    const float zoom = CurrentZoom();
    const engine::Vector3 trainPos = followed->Position();
    const float followX = centerOnLevelX && hasCalculatedMetrics ? levelCenterX : trainPos.x;
    const engine::Vector3 desired(followX + offset.x, trainPos.y + zoom * offset.y, trainPos.z + zoom * offset.z);

    engine::Transform* self = transform();
    const float ease = engine::Math::Clamp01(smoothSpeed);
    engine::Vector3 position = engine::Math::Lerp(self->Position(), desired, ease);

    if (shakeDuration > 0.0f) {
        const float k = maxShakeDuration > 0.0f ? shakeDuration / maxShakeDuration : 0.0f;
        const float now = engine::Time::time();
        position.x += k * shakeMagnitude * std::sin(now * 50.0f);
        position.y += k * shakeMagnitude * std::cos(now * 45.0f);
        position.z += k * engine::Random::Range(-1.0f, 1.0f) * shakeMagnitude * 0.5f;
        shakeDuration -= engine::Time::fixedDeltaTime();
    }
    self->SetPosition(position);

    const engine::Vector3 rawLookTarget(followX + offset.x, trainPos.y, trainPos.z);
    if (!hasLookTarget) {
        smoothedLookTarget = rawLookTarget;
        hasLookTarget = true;
    } else {
        smoothedLookTarget = engine::Math::Lerp(smoothedLookTarget, rawLookTarget, ease);
    }
    self->LookAt(smoothedLookTarget, engine::kUp);
}

void CameraController::Update() {
    engine::Camera* camera = cam.Get();
    if (!camera || !terrainMaterial) return;
    const char* property = terrainMaterial->HasProperty("_BaseColor") ? "_BaseColor"
                           : terrainMaterial->HasProperty("_Color")  ? "_Color"
                                                                     : nullptr;
    if (!property) return;
    engine::Color colour = terrainMaterial->GetColor(property);
    colour.a = 1.0f;
    camera->backgroundColor = colour;
}

}  // namespace Velmor::Quenderholt
