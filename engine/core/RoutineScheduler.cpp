/*
 * Keeps started routines in entries_, in order of id, and resumes each one from Start, or from
 * Resume once its promise says the wait is over. Step does one resume; a routine that returned or
 * was stopped goes to Finish, which frees the frame, lowers the owner's count and queues its
 * waiters in wakeQueue_. Finished entries stay as empty slots, so positions hold during a pass,
 * until Compact removes them at the end of Resume. A resumed routine may call Start or Stop
 * itself, so no Entry pointer may be kept across a resume.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/core/TimeState.h"

namespace engine {

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    Entry entry;
    entry.id = nextId_++;
    entry.handle = routine.Release();
    entry.handle.promise().id = entry.id;
    entry.owner = &owner;
    entry.ownerRaw = &owner;
    ++owner.routineCount_;
    entries_.push_back(std::move(entry));
    // Copied before the step, which may already finish the routine or add entries that move this
    // one.
    uint64_t id = entries_.back().id;
    Step(entries_.size() - 1);  // the first step runs at once
    return RoutineHandle{id};
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
    if (id == 0) return nullptr;
    // Ids grow with position: binary search.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, uint64_t v) { return e.id < v; });
    // A finished entry keeps its id, which the search needs, but has no handle, so it counts as
    // not found.
    return it != entries_.end() && it->id == id && it->handle ? &*it : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->Find(id);
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.id);
    return e && !e->stopped;
}

size_t RoutineScheduler::RunningCount() const {
    size_t n = 0;
    for (auto& e : entries_) n += e.handle && !e.stopped;
    return n;
}

void RoutineScheduler::Finish(size_t index) {
    Entry& e = entries_[index];
    uint64_t id = e.id;
    if (e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
    if (Component* owner = e.owner.Get()) --owner->routineCount_;
    e.owner = nullptr;
    ++deadCount_;
    // This only queues the waiters and resumes none of them, so the callers' indices into entries_
    // stay valid.
    WakeWaitersOf(id);
}

void RoutineScheduler::WakeWaitersOf(uint64_t id) {
    for (auto& e : entries_) {
        if (e.handle && !e.stopped && e.handle.promise().wait == RoutineWait::Routine &&
            e.handle.promise().waitingFor == id) {
            e.handle.promise().wait = RoutineWait::None;
            wakeQueue_.push_back(e.id);
        }
    }
}

void RoutineScheduler::Step(size_t index) {
    Entry* e = &entries_[index];
    if (!e->handle || e->stopped) return;
    uint64_t id = e->id;
    e->handle.promise().wait = RoutineWait::None;
    e->running = true;
    ++depth_;
    Routine::Handle h = e->handle;
    h.resume();
    --depth_;
    // The vector may have grown during the step: find the entry again.
    e = Find(id);
    if (!e) return;
    e->running = false;
    size_t at = static_cast<size_t>(e - entries_.data());
    if (e->stopped || e->handle.done()) Finish(at);
    // A step nested in another, such as a Start inside a routine, leaves the queue to the outer
    // one.
    if (depth_ == 0) {
        // Routines that were waiting on one that just ended resume now, in this phase.
        while (!wakeQueue_.empty()) {
            uint64_t next = wakeQueue_.front();
            wakeQueue_.erase(wakeQueue_.begin());
            Entry* w = Find(next);
            // By now the waiter may have ended, or have been resumed by a Resume pass and be
            // waiting for something else; its place in the queue is then dropped.
            if (w && !w->running && w->handle.promise().wait == RoutineWait::None)
                Step(static_cast<size_t>(w - entries_.data()));
        }
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    Entry* e = Find(handle.id);
    if (!e || e->stopped) return;
    e->stopped = true;
    // A coroutine may only be destroyed while suspended: one that stops itself is just marked, and
    // Step finishes it once it suspends.
    if (!e->running) Finish(static_cast<size_t>(e - entries_.data()));
}

void RoutineScheduler::StopAll(Component& owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // ownerRaw is the quick test; the Ref confirms that the address is not that of a destroyed
        // owner, reused by a new component.
        if (e.handle && !e.stopped && e.ownerRaw == &owner && e.owner.Get() == &owner) {
            e.stopped = true;
            if (!e.running) Finish(i);
        }
    }
}

void RoutineScheduler::StopEverything() {
    for (auto& e : entries_) {
        if (e.handle && !e.running) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    entries_.clear();
    wakeQueue_.clear();
    deadCount_ = 0;
}

bool RoutineScheduler::Ready(Entry& e, Phase phase) {
    auto& p = e.handle.promise();
    switch (p.wait) {
        // Set by WakeWaitersOf outside a step, as when Stop is called from ordinary code, and not
        // yet resumed from the queue.
        case RoutineWait::None: return phase == Phase::Frame;
        case RoutineWait::NextFrame: return phase == Phase::Frame;
        case RoutineWait::ScaledTime: return phase == Phase::Frame && Time::time() >= p.until;
        case RoutineWait::RealTime: return phase == Phase::Frame && Time::realtimeSinceStartup() >= p.until;
        case RoutineWait::FixedUpdate: return phase == Phase::FixedUpdate;
        case RoutineWait::EndOfFrame: return phase == Phase::EndOfFrame;
        case RoutineWait::Until: return phase == Phase::Frame && (!p.condition || p.condition());
        case RoutineWait::Routine: {
            const Entry* target = Find(p.waitingFor);
            return phase == Phase::Frame && (!target || target->stopped);
        }
    }
    return false;
}

void RoutineScheduler::Resume(Phase phase) {
    size_t count = entries_.size();  // routines started during this pass wait for the next one
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.handle || e.stopped || e.running) continue;
        if (!e.owner) {  // the owner was destroyed without stopping it
            e.stopped = true;
            Finish(i);
            continue;
        }
        if (Ready(e, phase)) Step(i);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    // Removal walks the whole vector, so it waits for at least 256 dead entries that make up half
    // of it: 256 of 512 are removed, 256 of 600 stay. Survivors keep their order, which the binary
    // search in Find relies on.
    if (deadCount_ < 256 || deadCount_ * 2 < entries_.size()) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
    deadCount_ = 0;
}

}  // namespace engine
