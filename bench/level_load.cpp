// Loading a level through the level flow: the old level destroyed, the largest shipped level built in its
// place (grid, duplicate pass, rivers, train, zones, sea and rocks), with the physics world registering
// every rail trigger as the game does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GameBench.h"
#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "LevelManager.h"
#include "ProjectSetting.h"
#include "SaveController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "tests/support/GameTestHooks.h"

using namespace Velmor::Quenderholt;

namespace {

struct World {
    std::unique_ptr<engine::Engine> engine;
    LevelManager* manager = nullptr;
    int largest = 0;
    size_t cells = 0;
};

World MakeWorld() {
    World w;
    w.engine = bench_support::MakePlayEngine();
    engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    if (!ProjectSetting::Instance()) engine::AssetDatabase::Add(std::make_unique<ProjectSetting>());

    auto* database = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
    w.largest = bench_support::LargestLevel(true);
    const bool listed = database && w.largest < static_cast<int>(database->allLevels.size());
    if (const LevelData* level = listed ? database->allLevels[w.largest] : nullptr) {
        w.cells = static_cast<size_t>(level->gridSizeX) * static_cast<size_t>(level->gridSizeY);
    }
    engine::GameObject* go = engine::GameObject::Create("LevelManager");
    go->SetActive(false);
    w.manager = go->AddComponent<LevelManager>();
    w.manager->database = database;
    w.manager->levelBuilder = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
    go->SetActive(true);
    w.manager->LoadLevel(w.largest);  // warm: the first build also resolves materials and meshes
    return w;
}

void BM_LoadLargestLevel(benchmark::State& state) {
    World w = MakeWorld();
    if (!w.manager->database) {
        state.SkipWithError("no LevelDatabase asset");
        return;
    }
    for (auto _ : state) {
        w.manager->LoadLevel(w.largest);
    }
    const engine::Transform* root = w.manager->levelBuilder->transform();
    int objects = 0;
    root->gameObject()->VisitHierarchy(true, [&](const engine::GameObject&) {
        ++objects;
        return true;
    });
    state.counters["objects"] = objects;
    state.counters["sceneObjects"] = static_cast<double>(w.engine->ActiveScene().ObjectCount());
    state.counters["cells"] = static_cast<double>(w.cells);
    w.engine.reset();
    engine::AssetDatabase::Clear();
    GameTestHooks::ResetSaveController();
}
// On a shared machine the fastest repetition is the figure to compare: run with --benchmark_repetitions=N.
BENCHMARK(BM_LoadLargestLevel)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
