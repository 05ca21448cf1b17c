/*
 * Exercises coroutine routines owned by a component: when they start, what wakes them and what
 * ends them. Host supplies small routines that append to a log or bump a counter, so a test can
 * read the order of steps after advancing the fixture's frames. A routine goes through
 * StartRoutine, which runs it to its first wait, and the frame loop resumes it from there. Handles
 * let one routine wait on another and let a test stop or query it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class Host : public Component {
public:
    std::vector<std::string> log;
    Routine Scaled(float seconds) {
        log.push_back("scaled.begin");
        co_await WaitForSeconds(seconds);
        log.push_back("scaled.end");
    }
    Routine Real(float seconds) {
        co_await WaitForSecondsRealtime(seconds);
        log.push_back("real.end");
    }
    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) co_await NextFrame();
        log.push_back("frames.end");
    }
    Routine Outer() {
        log.push_back("outer.begin");
        // Inside Host this names the coroutine, not the fixture's frame stepper. The inner routine
        // runs to its first wait at once, so it ends on the second later frame, and the outer one
        // resumes in that same frame.
        co_await StartRoutine(Frames(2));
        log.push_back("outer.end");
    }
    Routine WaitsOn(RoutineHandle other) {
        co_await other;
        log.push_back("waiter.resumed");
    }
    // The coroutine keeps the pointer across its waits, so the int must outlive the last step
    // taken. It never ends by itself, which makes the count a record of how often it was resumed.
    Routine Counter(int* count) {
        for (;;) {
            ++*count;
            co_await NextFrame();
        }
    }
};

class RoutineTest : public testing_support::EngineFixture {
protected:
    Host* MakeHost() { return GameObject::Create("Host")->AddComponent<Host>(); }
};

TEST_F(RoutineTest, FirstStepRunsAtOnce) {
    Host* h = MakeHost();
    h->StartRoutine(h->Scaled(1.0f));
    EXPECT_EQ(h->log, (std::vector<std::string>{"scaled.begin"}));
}

TEST_F(RoutineTest, ScaledWaitStallsAtTimeScaleZeroWhileRealWaitEnds) {
    Host* h = MakeHost();
    Time::setTimeScale(0.0f);
    h->StartRoutine(h->Scaled(0.25f));
    h->StartRoutine(h->Real(0.25f));
    RunFor(1.0);
    // A whole second has passed in real time but none in scaled time, so only the realtime wait of
    // 0.25 s is over.
    EXPECT_EQ(h->log, (std::vector<std::string>{"scaled.begin", "real.end"}));
    Time::setTimeScale(1.0f);
    RunFor(0.3);
    EXPECT_EQ(h->log.back(), "scaled.end");
}

TEST_F(RoutineTest, ScaledWaitEndsOnTheFirstFrameAtOrPastItsTime) {
    Host* h = MakeHost();
    h->StartRoutine(h->Scaled(0.1f));  // 6 frames of 1/60 s
    // Five frames give about 0.083 s. The sixth lands right on 0.1 s, so a time sum that rounds
    // short of the wait would push the end to a seventh frame.
    Frames(5);
    EXPECT_EQ(h->log.back(), "scaled.begin");
    Frames(1);
    EXPECT_EQ(h->log.back(), "scaled.end");
}

TEST_F(RoutineTest, AwaitingAStartedRoutineResumesWhenItEnds) {
    Host* h = MakeHost();
    h->StartRoutine(h->Outer());
    Frames(1);
    EXPECT_EQ(h->log, (std::vector<std::string>{"outer.begin"}));
    Frames(1);
    EXPECT_EQ(h->log, (std::vector<std::string>{"outer.begin", "frames.end", "outer.end"}));
}

TEST_F(RoutineTest, AwaitingAStoppedRoutineResumes) {
    Host* h = MakeHost();
    RoutineHandle target = h->StartRoutine(h->Scaled(100.0f));
    h->StartRoutine(h->WaitsOn(target));
    Frames(2);
    EXPECT_EQ(h->log.back(), "scaled.begin");
    // Stopping counts as an end for whoever awaits the handle; otherwise the waiter would hang
    // forever.
    h->StopRoutine(target);
    Frames(1);
    EXPECT_EQ(h->log.back(), "waiter.resumed");
}

TEST_F(RoutineTest, DeactivationStopsRoutinesButDisablingDoesNot) {
    Host* h = MakeHost();
    int count = 0;
    RoutineHandle r = h->StartRoutine(h->Counter(&count));
    h->SetEnabled(false);
    Frames(3);
    // One step at the start plus one in each of three frames makes 4.
    EXPECT_EQ(count, 4) << "disabling the component leaves its routines running";
    h->gameObject()->SetActive(false);
    EXPECT_FALSE(h->IsRunning(r));
    Frames(3);
    EXPECT_EQ(count, 4);
    h->gameObject()->SetActive(true);
    EXPECT_FALSE(h->IsRunning(r)) << "a stopped routine does not come back";
    EXPECT_FALSE(h->StartRoutine(h->Counter(&count)) == RoutineHandle{});
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
    Host* h = MakeHost();
    int count = 0;
    RoutineHandle r = h->StartRoutine(h->Counter(&count));
    DestroyImmediate(h->gameObject());
    // The host is gone after DestroyImmediate, so the scheduler is asked instead of going through
    // h.
    EXPECT_FALSE(Engine().Routines().IsRunning(r));
    Frames(2);
    EXPECT_EQ(count, 1);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefused) {
    Host* h = MakeHost();
    h->gameObject()->SetActive(false);
    engine::LogCapture log;
    int count = 0;
    EXPECT_FALSE(h->StartRoutine(h->Counter(&count)));
    // Calling Counter only creates the coroutine. Its body waits for StartRoutine, so a refused
    // start leaves the count untouched.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

}  // namespace
