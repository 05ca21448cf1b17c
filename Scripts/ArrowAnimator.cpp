/*
 * Recomputes the arrow's position each frame from the stored start and the time since it was
 * enabled, so no drift builds up. Awake must store the start before OnEnable restores it.
 * HandleLevelEnded only disables the component; OnDisable then unsubscribes and resets the
 * position.
 */
#include "ArrowAnimator.h"

#include "GameSettingsManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(ArrowAnimator);

void ArrowAnimator::Fields(engine::FieldVisitor& v) {
    v("bounceAxis", bounceAxis);
    v("invertBounceDirection", invertBounceDirection);
}

void ArrowAnimator::Awake() { startPos = transform()->LocalPosition(); }

void ArrowAnimator::OnEnable() {
    transform()->SetLocalPosition(startPos);
    animationTime = 0.0f;
    levelEnd_->Subscribe([this] { HandleLevelEnded(); });
}

void ArrowAnimator::OnDisable() {
    levelEnd_->Unsubscribe();
    transform()->SetLocalPosition(startPos);
}

void ArrowAnimator::Update() {
    animationTime += engine::Time::deltaTime();
    const float speed = GameSettingsManager::ArrowMoveSpeed();
    const float distance = GameSettingsManager::ArrowBounceDistance();
    // The bounce is only defined for a positive distance; otherwise the arrow stands at its start.
    float offset = distance > 0.0f ? engine::Math::PingPong(animationTime * speed, distance) : 0.0f;
    // With a distance of 2, an animationTime * speed of 3 is on its way back at 1, or at -1 when
    // inverted.
    if (invertBounceDirection) offset = -offset;
    engine::Vector3 position = startPos;
    position[static_cast<int>(bounceAxis)] += offset;
    transform()->SetLocalPosition(position);
}

void ArrowAnimator::HandleLevelEnded() { SetEnabled(false); }

}  // namespace Velmor::Quenderholt
