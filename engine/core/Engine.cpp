/*
 * Runs the frame loop and keeps the lists it works from: components with per-frame callbacks,
 * components waiting for Start, and objects due for destruction. Callbacks may change these lists
 * while they are being walked, so a pass works on a swapped-out batch, a fixed count or a list of
 * Ref<> that is checked again before use. Components remember their slots, which lets them leave a
 * list without a search, and slots are renumbered only at the end of a frame.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TimeState.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
Engine*& CurrentEngine() {
    static Engine* current = nullptr;
    return current;
}

struct StartupHook {
    StartupStage stage;
    void (*hook)();
};
// A function's static is built on first use, so hooks registered by static initialisers find the
// vector ready whatever order those run in.
std::vector<StartupHook>& StartupHooks() {
    static std::vector<StartupHook> hooks;
    return hooks;
}
}  // namespace

bool RegisterStartupHook(StartupStage stage, void (*hook)()) {
    StartupHooks().push_back({stage, hook});
    return true;
}

Scene& Engine::TemplateStore() {
    static Scene* store = new Scene("Templates", -1, SceneKind::TemplateStore);  // lives until exit
    return *store;
}

Engine::Engine(EngineOptions options)
    : clock_(options.clock ? std::move(options.clock) : std::make_unique<RealClock>()),
      fixedFrameTime_(options.fixedFrameTime) {
    // The engine that was current is kept for the destructor to put back, so nested engines must
    // end in reverse order of creation.
    previous_ = CurrentEngine();
    CurrentEngine() = this;
    persistentScene_ = std::make_unique<Scene>("DontDestroyOnLoad", -1, SceneKind::Persistent);
    sceneManager_ = std::make_unique<SceneManager>();
    routines_ = std::make_unique<RoutineScheduler>();

    Time::State& t = Time::state();
    t = Time::State{};
    t.clock = clock_.get();
    t.clockOrigin = clock_->Now();
    // Starting from the current clock value makes the first frame's delta count from construction
    // rather than from the clock's zero.
    t.lastFrameClock = t.clockOrigin;
    Input::Reset();
    if (options.seedSet) Random::InitState(options.seed);
}

Engine::~Engine() {
    routines_->StopEverything();
    if (sceneManager_->ActivePtr()) sceneManager_->Active().DestroyAll();
    persistentScene_->DestroyAll();
    // Catches routines started while the scenes were being destroyed.
    routines_->StopEverything();
    // Modules stop after the scenes are gone, so components being destroyed can still reach them,
    // and in reverse order, so a later module may rely on an earlier one to the end.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) it->module->OnEngineStop();
    modules_.clear();
    moduleLookups_.clear();
    Time::state().clock = nullptr;
    CurrentEngine() = previous_;
}

Engine* Engine::Current() { return CurrentEngine(); }

Scene& Engine::ActiveScene() { return sceneManager_->Active(); }

std::vector<Scene*> Engine::LoadedScenes() { return {&sceneManager_->Active(), persistentScene_.get()}; }

void Engine::Start(int firstSceneIndex) {
    for (auto& m : modules_) m.module->OnEngineStart();
    for (auto& h : StartupHooks()) {
        if (h.stage == StartupStage::BeforeSceneLoad) h.hook();
    }
    if (firstSceneIndex >= 0) {
        SceneManager::LoadScene(firstSceneIndex);
        // Carried out here instead of at the end of a frame, so the scene switch is handled before
        // the after-load hooks run.
        sceneManager_->ProcessPending();
    }
    for (auto& h : StartupHooks()) {
        if (h.stage == StartupStage::AfterSceneLoad) h.hook();
    }
    started_ = true;
}

void Engine::RegisterBehaviour(Component& c) {
    if (!UpdatesEachFrame(c) || c.behaviourSlot_ >= 0) return;
    c.behaviourSlot_ = static_cast<int>(behaviours_.size());
    behaviours_.push_back({&c, c.type_->callbacks});
}

void Engine::QueueStart(Component& c) {
    if (c.pendingStartSlot_ >= 0 || c.started_) return;
    if (!WaitsForStart(c)) return;
    c.pendingStartSlot_ = static_cast<int>(pendingStarts_.size());
    pendingStarts_.emplace_back(&c);
}

void Engine::RunPendingStarts() {
    // Start may create components that need their own Start before the next update: repeat a few rounds.
    for (int round = 0; round < 16 && !pendingStarts_.empty(); ++round) {
        std::vector<Ref<Component>> batch;
        // Start may queue further components; these go into the emptied list and wait for the next
        // round instead of growing the batch under the loop.
        batch.swap(pendingStarts_);
        for (auto& ref : batch) {
            // All slots are cleared before the first Start runs. A stale slot would index the new
            // list, and CancelStart could then drop another component's entry.
            if (Component* c = ref.Get()) c->pendingStartSlot_ = -1;
        }
        for (auto& ref : batch) {
            Component* c = ref.Get();
            // A component skipped for being disabled keeps started_ false, so SetEnabled(true) can
            // queue it again.
            if (!c || c->started_ || !c->IsActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

void Engine::RunBehaviours(uint32_t callback) {
    // Components registered during the pass lie beyond this count and wait for the next one. Those
    // removed leave a null entry, so the indices stay valid.
    size_t count = behaviours_.size();
    for (size_t i = 0; i < count; ++i) {
        // Copied, since a callback that registers a component may make the vector reallocate.
        BehaviourEntry entry = behaviours_[i];
        Component* c = entry.component;
        if (!c || !(entry.callbacks & callback) || !c->started_ || !c->enabled_) continue;
        if (!c->gameObject_->ActiveInHierarchy()) continue;
        switch (callback) {
            case kCallsUpdate: c->Update(); break;
            case kCallsFixedUpdate: c->FixedUpdate(); break;
            case kCallsLateUpdate: c->LateUpdate(); break;
            default: break;
        }
    }
}

void Engine::RunFixedSteps() {
    Time::State& t = Time::state();
    t.fixedAccumulator += t.delta;
    int guard = 0;
    // The small tolerance keeps rounding from delaying a step that is due. With steps of 0.02, an
    // accumulated 0.05 runs two and carries 0.01 over. One frame runs at most 64 steps; what is
    // left stays in the accumulator.
    while (t.fixedAccumulator + 1e-9 >= t.fixedDelta && guard++ < 64) {
        t.fixedAccumulator -= t.fixedDelta;
        t.inFixed = true;
        t.fixedTime += t.fixedDelta;
        RunPendingStarts();
        RunBehaviours(kCallsFixedUpdate);
        for (auto& m : modules_) m.module->OnFixedStep();
        routines_->Resume(RoutineScheduler::Phase::FixedUpdate);
        t.inFixed = false;
    }
}

void Engine::Frame() {
    if (!started_) Start(-1);
    Time::State& t = Time::state();
    if (fixedFrameTime_ > 0.0) {
        if (ManualClock* manual = GetManualClock()) manual->Advance(fixedFrameTime_);
    }
    double now = clock_->Now();
    // A long stall counts as maximumDelta at most, and the excess is dropped because
    // lastFrameClock still moves to now. If the maximum were 0.1, a 2 second stall at timeScale
    // 0.5 would advance scaled time by 0.05.
    t.unscaledDelta = std::min(static_cast<float>(now - t.lastFrameClock), t.maximumDelta);
    t.lastFrameClock = now;
    t.delta = t.unscaledDelta * t.timeScale;
    t.time += t.delta;
    t.unscaledTime += t.unscaledDelta;
    // Fixed time never runs ahead of frame time.
    t.fixedTime = std::min(t.fixedTime, t.time);

    // Modules feed input (window events, replays) first; this frame sees what they fed.
    for (auto& m : modules_) m.module->OnFrameBegin();
    Input::BeginFrame();

    RunFixedSteps();

    for (auto& m : modules_) m.module->OnBeforeUpdate();
    RunPendingStarts();
    RunBehaviours(kCallsUpdate);
    routines_->Resume(RoutineScheduler::Phase::Frame);
    // A second round lets components created by Update or by routines get their Start before this
    // frame's LateUpdate.
    RunPendingStarts();
    RunBehaviours(kCallsLateUpdate);

    for (auto& m : modules_) m.module->OnRender();
    routines_->Resume(RoutineScheduler::Phase::EndOfFrame);

    ProcessDeferredDestruction();
    sceneManager_->ProcessPending();
    for (auto& m : modules_) m.module->OnFrameEnd();

    // Compaction waits until no pass is walking the list. It needs more than 64 dead entries
    // making up over a quarter: 65 dead among 259 entries qualify, among 260 they do not.
    if (deadBehaviours_ > 64 && deadBehaviours_ * 4 > behaviours_.size()) {
        std::erase_if(behaviours_, [](const BehaviourEntry& e) { return e.component == nullptr; });
        for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i].component->behaviourSlot_ = static_cast<int>(i);
        deadBehaviours_ = 0;
    }
    ++t.frameCount;
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) Frame();
}

void Engine::QueueDestroy(GameObject* object, float delay) {
    // The mark is set at once, while the object itself lives until ProcessDeferredDestruction
    // finds its time reached. A negative delay counts as zero.
    object->pendingDestroy_ = true;
    pendingDestroys_.push_back({Ref<GameObject>(object), {}, Time::time() + std::max(0.0f, delay)});
}

void Engine::QueueDestroy(Component* component) {
    pendingDestroys_.push_back({{}, Ref<Component>(component), Time::time()});
}

void Engine::ProcessDeferredDestruction() {
    if (pendingDestroys_.empty()) return;
    double now = Time::time();
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroys_) (p.when <= now + 1e-9 ? due : later).push_back(p);
    // Stored before anything is destroyed, so requests queued by destruction callbacks join this
    // list and wait for the next call.
    pendingDestroys_ = std::move(later);
    for (auto& p : due) {
        // A Ref whose target is already gone gives null, so an object queued twice is destroyed
        // once.
        if (GameObject* go = p.object.Get()) DestroyImmediate(go);
        if (Component* c = p.component.Get()) DestroyImmediate(c);
    }
}

template <class F>
void Engine::ForEachLoadedComponent(F&& f) {
    // Gathered before the first call, because a callback may create or destroy objects. Destroyed
    // components are then skipped, and new ones do not receive this notification.
    std::vector<Ref<Component>> all;
    for (Scene* scene : LoadedScenes()) {
        scene->ForEachObject([&](GameObject& go) {
            for (auto& c : go.Components()) all.emplace_back(c.get());
        });
    }
    for (auto& ref : all) {
        if (Component* c = ref.Get(); c && c->awoken_) f(*c);
    }
}

void Engine::SendApplicationPause(bool paused) {
    ForEachLoadedComponent([&](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
    ForEachLoadedComponent([&](Component& c) { c.OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
    ForEachLoadedComponent([&](Component& c) { c.OnApplicationQuit(); });
}

}  // namespace engine
