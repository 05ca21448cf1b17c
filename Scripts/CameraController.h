#pragma once
// The game camera. Each physics step it eases towards a point above and behind the locomotive, holding its X at
// the level's centre and scaling its distance with the level's width so that wide levels fit on screen; it eases
// its gaze towards the train and shakes on request (the crash). Each frame it paints the background in the
// terrain material's colour so that the sky matches the ground.
//
// With `frameWholeBoard` it instead holds still over the whole board, placed (along the same viewing
// direction as `offset`) so that the board fills the part of the screen between `boardFrameBottom` and
// `boardFrameTop` (fractions of the screen height from the bottom), clear of the heads-up display above and
// the banner and buttons below, and keeps `boardFrameSideMargin` of the width free at each side.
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
    bool frameWholeBoard = false;
    float boardFrameBottom = 0.0f;
    float boardFrameTop = 1.0f;
    float boardFrameSideMargin = 0.0f;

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
    // Whether the current level's board is framed, and the camera position and gaze point that frame it.
    bool HasBoardFrame() const { return hasBoardFrame; }
    engine::Vector3 BoardFramePosition() const { return boardFramePosition; }
    engine::Vector3 BoardFrameLookTarget() const { return boardFrameLookTarget; }

private:
    void FindTrain();
    void UpdateLevelMetrics();
    // Works out the camera pose that frames the current level's board at the camera's present aspect.
    void UpdateBoardFrame(float boardHeight);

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
    bool hasBoardFrame = false;
    float boardFrameAspect = 0.0f;
    engine::Vector3 boardFramePosition{0.0f};
    engine::Vector3 boardFrameLookTarget{0.0f};
};

}  // namespace Velmor::Quenderholt
