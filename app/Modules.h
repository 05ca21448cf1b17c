#pragma once
// Wires the engine's modules (window, rendering, UI, physics, audio, platform services) into the game.
#include "app/LaunchOptions.h"
#include "engine/core/Engine.h"

namespace app {

// Adds every module the game runs with; false (after logging why) when the game cannot start.
bool AddModules(engine::Engine& engine, const LaunchOptions& options);
// Loads the game's assets and readies the scene builder; asset errors are logged, the game goes on with
// what loaded.
void LoadContent(const LaunchOptions& options);
// One frame of the interactive loop, paced to the target frame rate.
void RunFrame(engine::Engine& engine);
// Asks for the next frame to be saved as the --screenshot file, if one was asked for.
void RequestScreenshot(engine::Engine& engine, const LaunchOptions& options);
// After the loop: false when a screenshot was asked for and could not be written.
bool Finish(engine::Engine& engine, const LaunchOptions& options);

}  // namespace app
