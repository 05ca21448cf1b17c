#pragma once
// The game's modules and shipped content wired as main() wires them, for end-to-end runs in this process:
// a headless window of the given size, no frame pacing, silent audio, and an internet check that asks `pingUrl`.
#include <filesystem>
#include <string>

#include "GameSetting.h"
#include "app/WindowSurface.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UIModule.h"

namespace Velmor::Quenderholt::e2e {

// Adds the modules; null (with `error`) when no window could be opened, else the render module.
inline engine::RenderModule* AddGameModules(engine::Engine& engine, const std::filesystem::path& dataDir, int width,
                                            int height, std::string& error) {
    engine::WindowOptions window;
    window.headless = true;
    window.width = width;
    window.height = height;
    window.vsync = false;
    auto windowAndRenderer = app::CreateWindowAndRenderer(window, error);
    if (!windowAndRenderer.window) return nullptr;
    engine.AddModule(std::move(windowAndRenderer.window));
    engine::PlatformOptions platform;
    platform.dataFolder = dataDir;
    platform.paceFrames = false;
    engine::AddPlatformModules(engine, platform);
    engine.AddModule(std::make_unique<engine::PhysicsModule>());
    engine::RenderModule* render = engine.AddModule(std::move(windowAndRenderer.renderer));
    engine.AddModule(std::make_unique<engine::UIModule>());
    engine.AddModule(std::make_unique<engine::AudioModule>(engine::AudioOutput::None));
    return render;
}

// Loads the shipped assets; the number of asset errors (0 for the shipped game).
inline int LoadShippedContent(const std::string& pingUrl) {
    for (const auto& root : engine::AssetDatabase::DefaultRoots()) engine::AssetDatabase::LoadDirectory(root);
    for (auto* settings : engine::AssetDatabase::FindAll<GameSetting>()) settings->pingUrl = pingUrl;
    engine::AssetDatabase::InstallSceneBuilder();
    return engine::AssetDatabase::ErrorCount();
}

}  // namespace Velmor::Quenderholt::e2e
