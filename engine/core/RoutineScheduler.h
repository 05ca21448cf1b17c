#pragma once
// Runs the routines started on components. Internal to the engine.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;

class RoutineScheduler {
public:
    ~RoutineScheduler();
    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(Component& owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // Resumes every routine whose wait kind is one of the phase's and whose wait is over.
    enum class Phase { Frame, FixedUpdate, EndOfFrame };
    void Resume(Phase phase);
    void StopEverything();

private:
    struct Entry {
        uint64_t id = 0;
        Routine::Handle handle;
        Ref<Component> owner;
        Component* ownerRaw = nullptr;
        bool running = false;   // inside a resume right now
        bool stopped = false;
    };
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    bool Ready(Entry& entry, Phase phase);
    void Step(size_t index);
    void Finish(size_t index);
    void WakeWaitersOf(uint64_t id);
    void Compact();

    std::vector<Entry> entries_;
    std::vector<uint64_t> wakeQueue_;
    uint64_t nextId_ = 1;
    size_t deadCount_ = 0;
    int depth_ = 0;
};

}  // namespace engine
