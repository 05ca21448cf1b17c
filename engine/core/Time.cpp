/*
 * Answers the static time queries from one State object, created on the first call to state(). The
 * setters clamp their input before storing it. While inFixed is set, the delta and scaled-time
 * getters switch to fixed-step values, so gameplay code can call the same functions from either
 * kind of update.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

#include "engine/core/TimeState.h"

namespace engine {

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealClock::RealClock() : origin_(SteadySeconds()) {}
double RealClock::Now() { return SteadySeconds() - origin_; }

Time::State& Time::state() {
    static State s;
    return s;
}

float Time::deltaTime() { return state().inFixed ? state().fixedDelta : state().delta; }
float Time::unscaledDeltaTime() { return state().inFixed ? state().fixedDelta : state().unscaledDelta; }
float Time::fixedDeltaTime() { return state().fixedDelta; }
float Time::time() { return static_cast<float>(state().inFixed ? state().fixedTime : state().time); }
float Time::unscaledTime() { return static_cast<float>(state().unscaledTime); }
// Subtracts in double and narrows afterwards, so a large clock reading does not cost precision; 0
// while no clock is set.
float Time::realtimeSinceStartup() {
    auto& s = state();
    return s.clock ? static_cast<float>(s.clock->Now() - s.clockOrigin) : 0.0f;
}
float Time::timeScale() { return state().timeScale; }
// A negative scale is stored as 0, so scaled time cannot be asked to run backwards.
void Time::setTimeScale(float scale) { state().timeScale = std::max(0.0f, scale); }
void Time::setFixedDeltaTime(float step) { state().fixedDelta = std::max(0.0001f, step); }
int Time::frameCount() { return state().frameCount; }
float Time::maximumDeltaTime() { return state().maximumDelta; }
bool Time::inFixedTimeStep() { return state().inFixed; }

}  // namespace engine
