/*
 * Fills an engine with its modules, loads the assets, and serves the screenshot request around the
 * frames that the caller runs. The caller adds the modules first, loads the content before
 * starting the engine, asks for the screenshot just ahead of the frame to be saved, and reads the
 * result after the loop. Nothing is kept here between calls: the engine and the asset database
 * hold the state.
 */
#include "app/Modules.h"

#include <string>

#include "GameSetting.h"
#include "app/WindowSurface.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UIModule.h"

namespace app {

namespace {
// Who the game is, as the window and the per-user data folder name it.
constexpr const char* kOrganisation = "Velmor";
constexpr const char* kTitle = "Quenderholt";
}  // namespace

bool AddModules(engine::Engine& engine, const LaunchOptions& options) {
    engine::WindowOptions windowOptions;
    windowOptions.title = kTitle;
    windowOptions.headless = options.headless;
    std::string error;
    auto windowAndRenderer = CreateWindowAndRenderer(windowOptions, error);
    // A null window means that the renderer is null too, so this one test covers both, and the
    // engine has been given no module yet.
    if (!windowAndRenderer.window) {
        engine::Log::Error("The game window could not be opened: {}", error);
        return false;
    }
    engine.AddModule(std::move(windowAndRenderer.window));

    engine::PlatformOptions platform;
    platform.dataFolder = options.dataDir;
    platform.organisation = kOrganisation;
    platform.application = kTitle;
    // Scripted runs go as fast as they can on their fixed frame time.
    platform.paceFrames = options.frames < 0 && options.replay.empty();
    engine::AddPlatformModules(engine, platform);

    engine.AddModule(std::make_unique<engine::PhysicsModule>());
    // The renderer's surface refers to the window object, which the window module added above now
    // owns; moving the pointer did not move the window, so the reference still holds.
    engine.AddModule(std::move(windowAndRenderer.renderer));
    engine.AddModule(std::make_unique<engine::UIModule>());
    // A headless run has nobody listening: it stays silent instead of probing for a sound card.
    engine.AddModule(std::make_unique<engine::AudioModule>(options.headless ? engine::AudioOutput::None
                                                                            : engine::AudioOutput::Default));
    return true;
}

void LoadContent(const LaunchOptions& options) {
    for (const auto& root : engine::AssetDatabase::DefaultRoots()) engine::AssetDatabase::LoadDirectory(root);
    if (int errors = engine::AssetDatabase::ErrorCount(); errors > 0)
        engine::Log::Warning("{} asset error(s): the game goes on with what loaded", errors);
    if (!options.pingUrl.empty()) {
        // Written into the settings already loaded, so this has to come after the directories; an
        // empty URL leaves each asset's own value.
        for (auto* settings : engine::AssetDatabase::FindAll<Velmor::Quenderholt::GameSetting>())
            settings->pingUrl = options.pingUrl;
    }
    engine::AssetDatabase::InstallSceneBuilder();
}

void RunFrame(engine::Engine& engine) { engine.Frame(); }

void RequestScreenshot(engine::Engine& engine, const LaunchOptions& options) {
    if (options.screenshot.empty()) return;
    if (auto* renderer = engine.GetModule<engine::RenderModule>()) renderer->RequestScreenshot(options.screenshot);
}

bool Finish(engine::Engine& engine, const LaunchOptions& options) {
    if (options.screenshot.empty()) return true;
    auto* renderer = engine.GetModule<engine::RenderModule>();
    // A missing render module counts as failure here, since RequestScreenshot passes over it
    // silently.
    return renderer && renderer->LastScreenshotWritten();
}

}  // namespace app
