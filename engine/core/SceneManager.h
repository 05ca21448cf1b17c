#pragma once
// Scenes by build index: loaded at the end of the current frame, or in the background with activation held
// (progress stops at 0.9 until allowSceneActivation), with a notification once a scene has loaded.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Scene.h"

namespace engine {

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    float progress_ = 0.0f;
    bool done_ = false;
    int buildIndex = -1;
    double startedAt = 0.0;
};

class SceneManager {
public:
    // Builds the roots of scene `buildIndex` into `scene` (no lifecycle callbacks); false when there is none.
    using SceneBuilder = std::function<bool(int buildIndex, Scene& scene, std::string& sceneName)>;

    SceneManager();

    void SetSceneBuilder(SceneBuilder builder, std::function<bool(int)> exists) {
        builder_ = std::move(builder);
        exists_ = std::move(exists);
    }
    // Replaces the loaded scene at the end of this frame.
    static void LoadScene(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static Scene& GetActiveScene();
    static bool HasScene(int buildIndex);

    // Raised after a scene's objects have run Awake and OnEnable.
    static Event<Scene&>& sceneLoaded();

    // Tests: how long a background load takes before it reaches 0.9 (real seconds; default one frame).
    void SetSimulatedLoadTime(double seconds) { simulatedLoadTime_ = seconds; }

    // Engine: runs pending loads at the end of the frame.
    void ProcessPending();
    Scene& Active() { return *active_; }
    Scene* ActivePtr() { return active_.get(); }

private:
    void Switch(int buildIndex);

    SceneBuilder builder_;
    std::function<bool(int)> exists_;
    std::unique_ptr<Scene> active_;
    int pendingIndex_ = -1;
    std::shared_ptr<AsyncOperation> async_;
    double simulatedLoadTime_ = 0.0;
    Event<Scene&> sceneLoaded_;
};

}  // namespace engine
