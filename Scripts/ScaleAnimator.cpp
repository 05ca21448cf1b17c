/*
 * Blends the two sizes by a fraction that swings between 0 and 1 with game time, and listens for
 * the level's end only while enabled.
 */
#include "ScaleAnimator.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(ScaleAnimator);

void ScaleAnimator::Fields(engine::FieldVisitor& v) {
    v("scaleSpeed", scaleSpeed);
    v("minScale", minScale);
    v("maxScale", maxScale);
}

void ScaleAnimator::OnEnable() { levelEnd_->Subscribe([this] { HandleLevelEnded(); }); }

void ScaleAnimator::OnDisable() { levelEnd_->Unsubscribe(); }

void ScaleAnimator::Update() {
    // At a speed of 2, one pulse from small to large and back takes one second.
    const float t = engine::Math::PingPong(engine::Time::time() * scaleSpeed, 1.0f);
    transform()->SetLocalScale(engine::Math::Lerp(minScale, maxScale, t));
}

void ScaleAnimator::HandleLevelEnded() { SetEnabled(false); }

}  // namespace Velmor::Quenderholt
