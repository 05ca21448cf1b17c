#pragma once
// The game camera. Each physics step it eases towards a point above and behind the locomotive, holding its X at
// the level's centre and scaling its distance with the level's width so that wide levels fit on screen; it eases
// its gaze towards the train and shakes on request (the crash). Each frame it paints the background in the
// terrain material's colour so that the sky matches the ground.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Material;
class Transform;
}  // namespace engine

namespace Velmor::Quenderholt {

class CameraController : public engine::Component {
public:
    float smoothSpeed = 0.125f;
    engine::Vector3 offset{0.0f, 0.0f, 0.0f};
    engine::Material* terrainMaterial = nullptr;
    bool centerOnLevelX = true;
    bool adaptiveZoom = true;
    float referenceGridWidth = 28.0f;
    float minZoomMultiplier = 0.85f;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // A new call replaces a running shake.
    void TriggerShake(float duration, float magnitude);

    engine::Transform* FollowedTrain() const { return train.Get(); }
    bool HasCalculatedMetrics() const { return hasCalculatedMetrics; }
    float LevelCenterX() const { return levelCenterX; }
    float LevelGridWidth() const { return levelGridWidth; }
    // The zoom the next step uses: the level's width over the reference width, never below the minimum.
    float CurrentZoom() const;
    float ShakeRemaining() const { return shakeDuration; }

private:
    void FindTrain();
    void UpdateLevelMetrics();

    engine::Ref<engine::Transform> train;
    engine::Ref<engine::Camera> cam;
    float levelCenterX = 0.0f;
    float levelGridWidth = 28.0f;
    bool hasCalculatedMetrics = false;
    float shakeDuration = 0.0f;
    float maxShakeDuration = 0.0f;
    float shakeMagnitude = 1.2f;
    int framesWithoutTrain = 0;
    engine::Vector3 smoothedLookTarget{0.0f, 0.0f, 0.0f};
    bool hasLookTarget = false;
};

}  // namespace Velmor::Quenderholt
