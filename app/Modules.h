#pragma once
// Wires the engine's modules (window, rendering, UI, physics, audio, platform services) into the game.
#include "engine/core/Engine.h"
#include "engine/core/Replay.h"

namespace app {

// Adds every module the game runs with; false (after logging why) when the game cannot start.
bool AddModules(engine::Engine& engine, const engine::LaunchOptions& options);
// One frame of the interactive loop, paced to the target frame rate.
void RunFrame(engine::Engine& engine);
// After the loop: the screenshot, if one was asked for. False when it could not be written.
bool Finish(engine::Engine& engine, const engine::LaunchOptions& options);

}  // namespace app
