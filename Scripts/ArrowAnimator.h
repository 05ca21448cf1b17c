#pragma once
// Bounces an indicator arrow back and forth along one local axis, at the speed and distance of the game
// settings. It stops for good, back at its start, when the level is won or lost.
#include "engine/core/Component.h"
#include "LevelEndListener.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

class ArrowAnimator : public engine::Component {
public:
    enum class BounceAxis { X = 0, Y = 1, Z = 2 };

    BounceAxis bounceAxis = BounceAxis::Z;
    bool invertBounceDirection = false;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void HandleLevelEnded();

    engine::Vector3 startPos{0.0f};
    float animationTime = 0.0f;
    engine::NonCopied<LevelEndListener> levelEnd_;
};

}  // namespace Velmor::Quenderholt
