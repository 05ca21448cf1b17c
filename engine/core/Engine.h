#pragma once
// The engine: owns the scenes, the frame loop, the routine scheduler and the modules (physics, render, UI,
// audio, platform) that plug into the frame. One engine exists at a time; Engine::Current() reaches it.
//
// A frame, in order:
//   modules' OnFrameBegin (window events, replays feed Input), Input::BeginFrame
//   fixed steps (as many as the accumulated scaled time asks; 0.02 s each):
//       Start for new components, FixedUpdate, modules' OnFixedStep (physics step, trigger callbacks),
//       routines waiting for the fixed step
//   modules' OnBeforeUpdate (UI event dispatch)
//   Start for new components, Update
//   routines resumed (next frame, scaled and real waits, conditions)
//   Start for new components, LateUpdate
//   modules' OnRender, routines waiting for the end of the frame
//   deferred destruction, scene switches, modules' OnFrameEnd
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

class RoutineScheduler;
class SceneManager;

class Module {
public:
    virtual ~Module() = default;
    virtual void OnEngineStart() {}
    virtual void OnFrameBegin() {}
    virtual void OnFixedStep() {}
    virtual void OnBeforeUpdate() {}
    virtual void OnRender() {}
    virtual void OnFrameEnd() {}
    virtual void OnEngineStop() {}
};

struct EngineOptions {
    // Null: the real clock.
    std::unique_ptr<Clock> clock;
    // When set, every frame advances the manual clock by this much (reproducible runs).
    double fixedFrameTime = 0.0;
    uint32_t seed = 0;
    bool seedSet = false;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    template <class M>
    M* AddModule(std::unique_ptr<M> module) {
        M* raw = module.get();
        modules_.push_back({std::type_index(typeid(M)), std::move(module)});
        moduleLookups_.clear();
        return raw;
    }
    // The first module that is an M. Components ask on every switch-on, so each answer is remembered until
    // the module list changes.
    template <class M>
    M* GetModule() const {
        // Keyed by an address of M's own rather than its type_info, whose comparison may compare names.
        const void* wanted = &ModuleKey<M>;
        for (const ModuleLookup& lookup : moduleLookups_) {
            if (lookup.key == wanted) return static_cast<M*>(lookup.module);
        }
        M* found = nullptr;
        for (auto& m : modules_) {
            if (auto* t = dynamic_cast<M*>(m.module.get())) {
                found = t;
                break;
            }
        }
        moduleLookups_.push_back({wanted, found});
        return found;
    }

    // Runs the before-first-scene hooks, loads `firstSceneIndex` (if >= 0) and the after-load hooks.
    void Start(int firstSceneIndex = 0);
    void Frame();
    void RunFrames(int count);
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Sent to every component of the loaded scenes.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();

    Clock& GetClock() { return *clock_; }
    ManualClock* GetManualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }
    SceneManager& Scenes() { return *sceneManager_; }
    RoutineScheduler& Routines() { return *routines_; }
    Scene& ActiveScene();
    Scene& PersistentScene() { return *persistentScene_; }
    // Templates live here, outside every loaded scene; it exists with or without an engine.
    static Scene& TemplateStore();
    std::vector<Scene*> LoadedScenes();

    // Internal to the object model: lists of components that receive per-frame callbacks.
    void RegisterBehaviour(Component& component);
    void UnregisterBehaviour(Component& component);
    void QueueStart(Component& component);
    // Whether a component goes on the per-frame lists: its type overrides an update.
    static bool UpdatesEachFrame(const Component& c) { return c.Type() && (c.Type()->callbacks & kFrameCallbacks); }
    // Whether a component waits for a Start: its type runs something then (its Start, or the updates that
    // begin after it).
    static bool WaitsForStart(const Component& c) { return !c.Type() || (c.Type()->callbacks & kStartGatedCallbacks); }
    void CancelStart(Component& component);
    void QueueDestroy(GameObject* object, float delay);
    void QueueDestroy(Component* component);
    void ProcessDeferredDestruction();

private:
    friend class SceneManager;
    void RunPendingStarts();
    void RunBehaviours(uint32_t callback);
    void RunFixedSteps();
    template <class F>
    void ForEachLoadedComponent(F&& f);

    struct ModuleEntry {
        std::type_index type;
        std::unique_ptr<Module> module;
    };
    struct BehaviourEntry {
        Component* component;
        uint32_t callbacks;
    };
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double when;
    };

    std::unique_ptr<Clock> clock_;
    double fixedFrameTime_ = 0.0;
    std::vector<ModuleEntry> modules_;
    template <class M>
    static constexpr char ModuleKey = 0;
    struct ModuleLookup {
        const void* key;
        Module* module;
    };
    mutable std::vector<ModuleLookup> moduleLookups_;
    std::unique_ptr<Scene> persistentScene_;
    std::unique_ptr<SceneManager> sceneManager_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::vector<BehaviourEntry> behaviours_;
    size_t deadBehaviours_ = 0;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<PendingDestroy> pendingDestroys_;
    bool quitRequested_ = false;
    bool started_ = false;
    Engine* previous_ = nullptr;
};

// Inline: a level's destroy calls these for each of its tens of thousands of components.
inline void Engine::UnregisterBehaviour(Component& c) {
    if (c.behaviourSlot_ < 0) return;
    behaviours_[static_cast<size_t>(c.behaviourSlot_)].component = nullptr;
    c.behaviourSlot_ = -1;
    ++deadBehaviours_;
}

inline void Engine::CancelStart(Component& c) {
    if (c.pendingStartSlot_ < 0) return;
    if (static_cast<size_t>(c.pendingStartSlot_) < pendingStarts_.size())
        pendingStarts_[static_cast<size_t>(c.pendingStartSlot_)] = nullptr;
    c.pendingStartSlot_ = -1;
}

// Start-up hooks, registered from static initialisers; run by Engine::Start.
enum class StartupStage { BeforeSceneLoad, AfterSceneLoad };
bool RegisterStartupHook(StartupStage stage, void (*hook)());
#define ENGINE_STARTUP_HOOK(stage, fn) \
    [[maybe_unused]] static const bool QH_CONCAT(kStartupHook_, fn) = ::engine::RegisterStartupHook(stage, fn)

// Copies `original` (a template or a live object) with its subtree, components and field values;
// references inside the copied tree point to the copy. Awake and OnEnable run on the copy when it is active
// in a loaded scene. Without a parent the copy goes to the active scene.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool keepWorld = false);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr)
    requires std::is_base_of_v<Component, T>
{
    if (!original) return nullptr;
    GameObject* copy = Instantiate(original->gameObject(), position, rotation, parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

}  // namespace engine
