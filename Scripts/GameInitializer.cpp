#include "GameInitializer.h"

#include <algorithm>
#include <string>

#include "GameMessage.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(GameInitializer);

namespace {
// Background loads hold at this progress until their activation is allowed.
constexpr float kHeldLoadProgress = 0.9f;
}  // namespace

void GameInitializer::Fields(engine::FieldVisitor& v) {
    v("loadingBarFill", loadingBarFill);
    v("statusText", statusText);
    v("gameSceneIndex", gameSceneIndex);
    v("minimumLoadingTime", minimumLoadingTime);
}

void GameInitializer::Start() { StartRoutine(Boot()); }

void GameInitializer::ShowCouldNotLoad(const std::string& reason) {
    if (GameMessage* message = GameMessage::Instance()) message->ShowMessage("Could not load the game", reason, nullptr);
}

void GameInitializer::UpdateUI(float progress, std::string_view message) {
    if (loadingBarFill) loadingBarFill->fillAmount = progress;
    if (statusText) statusText->text = std::string(message);
}

engine::Routine GameInitializer::Boot() {
    UpdateUI(0.0f, "Initializing Systems...");
    co_await engine::WaitForSeconds(0.25f);

    UpdateUI(0.2f, "Loading Data...");
    const float startTime = engine::Time::realtimeSinceStartup();
    if (!engine::SceneManager::HasScene(gameSceneIndex)) {
        // Waiting for a scene that is not in the build would hold the loading screen for ever: tell the
        // player on screen as well as in the log.
        engine::Log::Error("[GameInitializer] No scene with build index {} to load", gameSceneIndex);
        ShowCouldNotLoad(fmt::format("Its game scene (build index {}) is missing. Please reinstall the game.", gameSceneIndex));
        co_return;
    }
    // A scene file without objects (or whose objects were all refused) would open onto nothing.
    if (const engine::SceneAsset* scene = engine::AssetDatabase::FindScene(gameSceneIndex); scene && scene->roots.empty()) {
        engine::Log::Error("[GameInitializer] {}: the game scene (build index {}) has no objects to load",
                           engine::SafeForLog(scene->SourcePath()), gameSceneIndex);
        ShowCouldNotLoad(fmt::format("Its game scene (build index {}) is empty. Please reinstall the game.", gameSceneIndex));
        co_return;
    }
    auto load = engine::SceneManager::LoadSceneAsync(gameSceneIndex);
    load->allowSceneActivation = false;

    for (;;) {
        const float elapsed = engine::Time::realtimeSinceStartup() - startTime;
        const float progress = load->progress();
        if (elapsed >= minimumLoadingTime && progress >= kHeldLoadProgress) break;
        const float byClock = minimumLoadingTime > 0.0f ? std::clamp(elapsed / minimumLoadingTime, 0.0f, 1.0f) : 1.0f;
        UpdateUI(std::min(byClock, progress / kHeldLoadProgress), "Loading Environment...");
        co_await engine::NextFrame();
    }

    UpdateUI(1.0f, "Ready!");
    co_await engine::WaitForSeconds(0.2f);
    load->allowSceneActivation = true;
}

}  // namespace Velmor::Quenderholt
