#pragma once
// Pulses an object's scale between two sizes on the shared game clock, so that every pulsing object is in
// step. It stops for good, keeping its last scale, when the level is won or lost.
#include "engine/core/Component.h"
#include "LevelEndListener.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

class ScaleAnimator : public engine::Component {
public:
    float scaleSpeed = 2.0f;
    engine::Vector3 minScale{0.8f, 0.8f, 0.8f};
    engine::Vector3 maxScale{1.2f, 1.2f, 1.2f};

    void Fields(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void HandleLevelEnded();

    engine::NonCopied<LevelEndListener> levelEnd_;
};

}  // namespace Velmor::Quenderholt
