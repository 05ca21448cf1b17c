#pragma once
// Internal: the mutable state behind Time, written by the engine's frame loop.
#include "engine/core/Time.h"

namespace engine {

struct Time::State {
    Clock* clock = nullptr;
    double clockOrigin = 0.0;
    double lastFrameClock = 0.0;
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float fixedDelta = 0.02f;
    float maximumDelta = 1.0f / 3.0f;
    float timeScale = 1.0f;
    double time = 0.0;
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    double fixedAccumulator = 0.0;
    int frameCount = 0;
    bool inFixed = false;
};

}  // namespace engine
