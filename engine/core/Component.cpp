/*
 * Answers a component's queries from its game object and passes enable switches and routine
 * requests on to the current engine. Either of them may be absent, so the code tests for them and
 * falls back to a default or does nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentIndex.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Transform.h"

namespace engine {

// The index holds plain pointers, so the component has to leave it before its memory goes.
Component::~Component() { ComponentIndex::Remove(*this); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::Name() const { return gameObject_ ? gameObject_->Name() : Object::Name(); }

const std::string& Component::Tag() const {
    static const std::string untagged = "Untagged";
    return gameObject_ ? gameObject_->Tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return Tag() == tag; }

bool Component::IsActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->ActiveInHierarchy() && gameObject_->IsInLoadedScene();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A component that is detached, not yet awoken or on an inactive object only stores the new
    // flag; no callback runs here.
    if (!gameObject_ || !awoken_ || !gameObject_->ActiveInHierarchy()) return;
    Engine* engine = Engine::Current();
    if (enabled) {
        // Set before the callback, so a SetEnabled(false) made inside OnEnable still reaches
        // OnDisable. The start queued afterwards is then skipped by RunPendingStarts, which checks
        // IsActiveAndEnabled.
        enableCalled_ = true;
        OnEnable();
        if (!started_ && engine) engine->QueueStart(*this);
    } else if (enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    Engine* engine = Engine::Current();
    if (!engine || !routine) return {};
    if (!gameObject_ || !gameObject_->ActiveInHierarchy() || !gameObject_->IsInLoadedScene()) {
        Log::Warning("Routine couldn't be started because the game object '{}' is inactive", SafeForLog(Name()));
        return {};
    }
    return engine->Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (Engine* engine = Engine::Current()) engine->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    // The count spares components without routines the call into the scheduler.
    if (routineCount_ == 0) return;
    if (Engine* engine = Engine::Current()) engine->Routines().StopAll(*this);
}

bool Component::IsRunning(RoutineHandle handle) const {
    Engine* engine = Engine::Current();
    return engine && engine->Routines().IsRunning(handle);
}

}  // namespace engine
