#pragma once
// Frame time, driven by a clock: the real clock in the game, a manual clock in tests.
#include <memory>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;  // seconds, monotonic
};

class RealClock final : public Clock {
public:
    RealClock();
    double Now() override;

private:
    double origin_;
};

// Advances only when told to; Step() is called by the engine once per frame when a frame time is set.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double frameTime = 1.0 / 60.0) : frameTime_(frameTime) {}
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Step() { now_ += frameTime_; }
    double FrameTime() const { return frameTime_; }
    void SetFrameTime(double t) { frameTime_ = t; }

private:
    double now_ = 0.0;
    double frameTime_;
};

class Time {
public:
    // Scaled time of the current frame (the fixed step inside FixedUpdate).
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();               // scaled seconds since start (fixed time inside FixedUpdate)
    static float unscaledTime();
    static float realtimeSinceStartup();  // read live from the clock
    static float timeScale();
    static void setTimeScale(float scale);
    static void setFixedDeltaTime(float step);
    static int frameCount();
    static float maximumDeltaTime();
    static bool inFixedTimeStep();

private:
    friend class Engine;
    struct State;
    static State& state();
};

}  // namespace engine
