#include "app/Modules.h"

namespace app {

bool AddModules(engine::Engine&, const engine::LaunchOptions&) { return true; }

void RunFrame(engine::Engine& engine) { engine.Frame(); }

void RequestScreenshot(engine::Engine&, const engine::LaunchOptions&) {}

bool Finish(engine::Engine&, const engine::LaunchOptions&) { return true; }

}  // namespace app
