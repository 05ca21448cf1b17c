#pragma once
// When the tutorial hand shows: after the player has hesitated at a stopper for the level's wait time, not
// while a blocking screen is up (which also takes it down and starts the wait again), and until a path is
// taken.
#include <optional>

namespace Velmor::Quenderholt {

class HelperHandTimer {
public:
    enum class Action { None, Show, Hide };

    // One frame spent waiting at a stopper. No wait time (no level manager): the hand never shows.
    Action Tick(float deltaTime, bool blockingScreenUp, std::optional<float> waitTime);
    // A path was taken: the wait starts again; true when the hand was up and must go.
    bool Reset();
    bool IsShown() const { return shown_; }

private:
    float waited_ = 0.0f;
    bool shown_ = false;
};

}  // namespace Velmor::Quenderholt
