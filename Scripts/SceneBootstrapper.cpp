/*
 * Decides on waking whether this scene goes on or the loading scene is loaded, using a static flag
 * that outlives scene changes.
 */
#include "SceneBootstrapper.h"

#include "Monetization/Core/AdsManager.h"
#include "ProjectSetting.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(SceneBootstrapper);

bool SceneBootstrapper::redirected_ = false;

void SceneBootstrapper::Awake() {
    ProjectSetting* project = ProjectSetting::Instance();
    if (project && !project->autoLoadInitializer) return;
    if (Monetization::AdsManager::Instance()) return;
    if (redirected_) {
        engine::Log::Warning(
            "[SceneBootstrapper] The loading scene did not bring up the AdsManager: the game plays without ads.");
        return;
    }
    // Set before the load, so a later copy that wakes finds the redirect already spent.
    redirected_ = true;
    engine::SceneManager::LoadScene(LoadingSceneIndex);
}

}  // namespace Velmor::Quenderholt
