// One frame of game work (logic and physics, no drawing) on the largest shipped level in play: the train with
// 30 wagons driving from stopper to stopper, the level's own zones, and extra zones of waiting, wandering
// and hopping passengers away from the rails. Argument: the passengers waiting in them (60, 600).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameBench.h"
#include "PassengerSpawnerZone.h"
#include "SaveController.h"
#include "TrainController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "tests/support/GameTestHooks.h"

using namespace Velmor::Quenderholt;

namespace {

struct World {
    std::unique_ptr<engine::Engine> engine;
    engine::Ref<TrainController> train;
    std::vector<engine::Ref<PassengerSpawnerZone>> crowds;

    explicit World(int passengers) {
        engine = bench_support::MakePlayEngine();
        bench_support::LoadShippedContentForPlay();
        const int largest = bench_support::LargestLevel(false);
        SaveController::SetCurrentSavedLevel(largest);
        engine->Start(1);
        engine->RunFrames(3);
        train = engine::FindObjectOfType<TrainController>();
        if (!train) return;
        train->AddNewWagons(30, false);

        // Off the board, so that no train ever comes by: the crowds only wait, wander and hop. Zones of 60 at
        // most, as a level would have them.
        for (int left = passengers, n = 0; left > 0; left -= 60, ++n) {
            engine::GameObject* go = engine::GameObject::Create("Crowd");
            go->transform()->SetPosition({-40.0f - 8.0f * static_cast<float>(n % 10), 0.0f, -40.0f - 8.0f * static_cast<float>(n / 10)});
            auto* zone = go->AddComponent<PassengerSpawnerZone>();
            SpawnerZoneConfig config;
            config.zoneID = "Zone_ID_Crowd" + std::to_string(n);
            config.spawnCount = std::min(left, 60);
            config.minDistanceFromPassengers = 0.3f;
            config.minWaitTime = 0.2f;
            config.maxWaitTime = 1.0f;
            zone->InitializeZone(config, {6.0f, 6.0f});
            crowds.emplace_back(zone);
        }
        engine->RunFrames(2);
        SetOff();
    }
    ~World() {
        engine.reset();
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
    }

    void SetOff() { bench_support::SetOff(*train); }

    // Kept out of line so that an instruction count can be taken of it alone (callgrind --toggle-collect).
    [[gnu::noinline]] void Frame() { engine->RunFrames(1); }
};

constexpr int kFramesPerRun = 120;

void BM_PassengersFrame(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    if (!world.train || world.crowds.empty()) {
        state.SkipWithError("no train on the largest level");
        return;
    }
    for (auto _ : state) {
        world.Frame();
        if (world.train && world.train->IsWaitingAtStopper()) {
            state.PauseTiming();
            world.SetOff();
            state.ResumeTiming();
        }
    }
    size_t waiting = 0;
    for (const auto& zone : world.crowds) waiting += zone ? zone->ActivePassengers().size() : 0;
    state.counters["passengers"] = static_cast<double>(waiting);
    state.counters["crashed"] = world.train && world.train->IsCrashed() ? 1 : 0;
}
BENCHMARK(BM_PassengersFrame)
    ->Arg(60)
    ->Arg(600)
    ->Iterations(kFramesPerRun)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
