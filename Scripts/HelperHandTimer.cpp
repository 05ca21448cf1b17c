/*
 * Adds up frame time and reports Show or Hide only on the frame the state changes.
 */
#include "HelperHandTimer.h"

namespace Velmor::Quenderholt {

HelperHandTimer::Action HelperHandTimer::Tick(float deltaTime, bool blockingScreenUp, std::optional<float> waitTime) {
    if (blockingScreenUp) {
        waited_ = 0.0f;
        return Reset() ? Action::Hide : Action::None;
    }
    if (shown_) return Action::None;
    // With a wait of 3 s, Show comes on the first frame whose total reaches 3.
    waited_ += deltaTime;
    if (!waitTime || waited_ < *waitTime) return Action::None;
    shown_ = true;
    return Action::Show;
}

bool HelperHandTimer::Reset() {
    const bool wasShown = shown_;
    waited_ = 0.0f;
    shown_ = false;
    return wasShown;
}

}  // namespace Velmor::Quenderholt
