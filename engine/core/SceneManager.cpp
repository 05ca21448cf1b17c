/*
 * Static load calls only record a request on the current engine's manager. ProcessPending later
 * carries it out through Switch, which empties the active scene, installs and builds its
 * replacement, activates the new objects and then raises sceneLoaded.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Instantiator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
SceneManager* Manager() {
    Engine* engine = Engine::Current();
    return engine ? &engine->Scenes() : nullptr;
}
}  // namespace

SceneManager::SceneManager() : active_(std::make_unique<Scene>("Untitled", -1)) {}

void SceneManager::LoadScene(int buildIndex) {
    if (SceneManager* m = Manager()) m->pendingIndex_ = buildIndex;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex = buildIndex;
    op->startedAt = Time::realtimeSinceStartup();
    SceneManager* m = Manager();
    if (!m || !HasScene(buildIndex)) {
        Log::Error("Scene with build index {} couldn't be loaded: it is not in the build", buildIndex);
        // Already done, so a caller polling isDone() stops waiting although nothing will load.
        op->done_ = true;
        return op;
    }
    m->async_ = op;
    return op;
}

Scene& SceneManager::GetActiveScene() { return Manager()->Active(); }

bool SceneManager::HasScene(int buildIndex) {
    SceneManager* m = Manager();
    return m && m->exists_ && m->exists_(buildIndex);
}

Event<Scene&>& SceneManager::sceneLoaded() {
    static Event<Scene&> event;
    return event;
}

void SceneManager::ProcessPending() {
    if (auto op = async_) {
        double elapsed = Time::realtimeSinceStartup() - op->startedAt;
        float loaded = simulatedLoadTime_ > 0.0 ? static_cast<float>(elapsed / simulatedLoadTime_) : 1.0f;
        // With a simulated time of 2 s, 1 s elapsed gives 0.45; from 2 s on it stays at 0.9. A
        // time of zero gives 0.9 on the first pass.
        op->progress_ = std::min(0.9f, 0.9f * loaded);
        if (op->progress_ >= 0.9f && op->allowSceneActivation) {
            // Cleared before the switch, so a background load requested by a callback during it is
            // kept.
            async_.reset();
            Switch(op->buildIndex);
            op->progress_ = 1.0f;
            op->done_ = true;
        }
    }
    if (pendingIndex_ >= 0) {
        int index = pendingIndex_;
        // Likewise, a LoadScene call made during the switch stays pending for the next pass.
        pendingIndex_ = -1;
        async_.reset();
        Switch(index);
    }
}

void SceneManager::Switch(int buildIndex) {
    if (!builder_ || !HasScene(buildIndex)) {
        Log::Error("Scene with build index {} couldn't be loaded: it is not in the build", buildIndex);
        return;
    }
    // Runs while the old scene is still active, so its objects' destroy callbacks see it as such.
    active_->DestroyAll();
    auto scene = std::make_unique<Scene>("Loading", buildIndex);
    std::string name;
    Scene* raw = scene.get();
    active_ = std::move(scene);
    if (!builder_(buildIndex, *raw, name)) {
        Log::Error("Scene with build index {} couldn't be built", buildIndex);
    }
    raw->name_ = name;
    Instantiator::Activate(raw->RootObjects());
    sceneLoaded().Raise(*raw);
}

}  // namespace engine
