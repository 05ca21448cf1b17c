#pragma once
// What the game-play benchmarks share: the shipped content loaded for play, the level they measure on, and
// keeping the train rolling between measured steps.
#include <cstddef>
#include <memory>

#include "GameSetting.h"
#include "LevelDatabase.h"
#include "ProjectSetting.h"
#include "Rails.h"
#include "TrainController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/Preferences.h"

namespace bench_support {

// A quiet engine on a 60 Hz manual clock with a fixed seed, an in-memory save store and the physics module,
// so every run plays the same frames.
inline std::unique_ptr<engine::Engine> MakePlayEngine() {
    engine::Log::SetStderrEnabled(false);
    engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
    engine::EngineOptions options;
    options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
    options.fixedFrameTime = 1.0 / 60.0;
    options.seed = 7;
    options.seedSet = true;
    auto engine = std::make_unique<engine::Engine>(std::move(options));
    engine->AddModule(std::make_unique<engine::PhysicsModule>());
    return engine;
}

// The shipped assets, played offline and straight in the game scene (no loading-scene redirect).
inline void LoadShippedContentForPlay() {
    using namespace Velmor::Quenderholt;
    for (const auto& root : engine::AssetDatabase::DefaultRoots()) engine::AssetDatabase::LoadDirectory(root);
    for (GameSetting* s : engine::AssetDatabase::FindAll<GameSetting>()) s->requireNetworkToPlay = false;
    for (ProjectSetting* p : engine::AssetDatabase::FindAll<ProjectSetting>()) p->autoLoadInitializer = false;
    engine::AssetDatabase::InstallSceneBuilder();
}

// The index of the shipped level with the most cells.
inline int LargestLevel(bool includeGoldRail) {
    auto* database = engine::AssetDatabase::Load<Velmor::Quenderholt::LevelDatabase>("LevelDatabase");
    int largest = 0;
    size_t most = 0;
    for (size_t i = 0; database && i < database->allLevels.size(); ++i) {
        const auto* level = database->allLevels[i];
        if (!level || (level->isGoldRailLevel && !includeGoldRail)) continue;
        const size_t cells = static_cast<size_t>(level->gridSizeX) * static_cast<size_t>(level->gridSizeY);
        if (cells > most) {
            most = cells;
            largest = static_cast<int>(i);
        }
    }
    return largest;
}

// At a stopper, takes the first path group the stopper has.
inline void SetOff(Velmor::Quenderholt::TrainController& train) {
    Velmor::Quenderholt::Rails* stopper = train.CurrentStopperRail();
    if (!train.IsWaitingAtStopper() || !stopper) return;
    for (engine::Transform* path : {stopper->pathForward.Get(), stopper->pathRight.Get(), stopper->pathLeft.Get()}) {
        if (path) {
            train.ExecutePathTransition(path);
            return;
        }
    }
}

}  // namespace bench_support
