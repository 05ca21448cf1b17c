/*
 * Turns a pointer's travel into a direction relative to the train by projecting it on the heading
 * and on the train's right.
 */
#include "SwipeGesture.h"

#include <cmath>

namespace Velmor::Quenderholt {

SwipeDirection SwipeGesture::Classify(const engine::Vector2& delta, const engine::Vector2& heading) {
    const float lengthSquared = delta.x * delta.x + delta.y * delta.y;
    if (lengthSquared < 1e-4f) return SwipeDirection::None;
    const float length = std::sqrt(lengthSquared);
    const float sx = delta.x / length, sz = delta.y / length;
    // Heading (1, 0) and a swipe of (0, -30) give lateral 1 and along 0, so Right. An exact
    // diagonal is not sideways.
    const float lateral = sx * heading.y - sz * heading.x;  // towards the train's right
    const float along = sx * heading.x + sz * heading.y;
    if (std::fabs(lateral) > std::fabs(along)) return lateral > 0.0f ? SwipeDirection::Right : SwipeDirection::Left;
    return along > 0.0f ? SwipeDirection::Forward : SwipeDirection::None;
}

std::optional<engine::Vector2> SwipeGesture::Release(const engine::Vector2& at) {
    if (!tracking_) return std::nullopt;
    tracking_ = false;
    return at - start_;
}

}  // namespace Velmor::Quenderholt
