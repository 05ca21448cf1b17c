#pragma once
// The swipe that picks a path at a stopper: a press inside the play area, then its release. Its direction is
// read against the train's heading on the ground, so "right" is the train's right whichever way it faces.
#include <optional>

#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

enum class SwipeDirection { None, Right, Left, Forward };

class SwipeGesture {
public:
    // Screen right is world +x and screen up is world +z; `heading` is the train's (x, z) on the ground, of
    // unit length. A swipe mostly sideways is Right or Left, one mostly ahead Forward; one mostly back, or too
    // short to have a direction, is None.
    static SwipeDirection Classify(const engine::Vector2& delta, const engine::Vector2& heading);

    void Press(const engine::Vector2& at) {
        start_ = at;
        tracking_ = true;
    }
    void Cancel() { tracking_ = false; }
    bool IsTracking() const { return tracking_; }
    // The pointer's way since the press, when a tracked press is released at `at`.
    std::optional<engine::Vector2> Release(const engine::Vector2& at);

private:
    engine::Vector2 start_{0.0f};
    bool tracking_ = false;
};

}  // namespace Velmor::Quenderholt
