/*
 * Holds the parts of a routine that need the clock, the log or the engine: the timed awaiters only
 * write their deadline into the promise, where RoutineScheduler reads it to decide when to resume.
 */
#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type. Nothing leaves this function, so the coroutine goes on
        // to its final suspend and the scheduler ends it like one that returned.
        throw;
    } catch (const std::exception& e) {
        Log::Error("A routine ended with an exception: {}", SafeForLog(e.what()));
    } catch (...) {
        Log::Error("A routine ended with an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::ScaledTime;
    // The deadline is fixed at the co_await: 0.5 s asked for at time 10 gives 10.5.
    h.promise().until = static_cast<double>(Time::time()) + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::RealTime;
    h.promise().until = static_cast<double>(Time::realtimeSinceStartup()) + seconds;
}

bool RoutineAwaiter::await_ready() const noexcept {
    // Without an engine, or when the target has already ended, the co_await goes straight on
    // without suspending.
    Engine* engine = Engine::Current();
    return !engine || !engine->Routines().IsRunning(target);
}

}  // namespace engine
