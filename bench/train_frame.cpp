// One physics step of train work on the largest shipped level: the locomotive's step (speed, steering, the
// front sensor's sweep, its recorded path), the physics step, every wagon's following and the follow camera.
// Argument: the number of wagons behind the locomotive (0, 30, 100).
//
// The train is grown as in play: a few wagons at each halt, placed along the path it has driven, and driven
// on until it has them all; only then is a stretch of driving measured, with every wagon following. A train
// of 100 wagons is longer than the level's loops and would meet its own tail: here its wagons do not carry
// the "Train" tag, so the front sensor still sweeps over them but does not crash into them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GameBench.h"
#include "CameraController.h"
#include "LevelManager.h"
#include "SaveController.h"
#include "TrainController.h"
#include "WagonController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsModule.h"
#include "tests/e2e/EmptyZones.h"
#include "engine/render/Camera.h"
#include "tests/support/GameTestHooks.h"

using namespace Velmor::Quenderholt;

namespace {

constexpr float kStep = 0.02f;

struct World {
    std::unique_ptr<engine::Engine> engine;
    engine::PhysicsModule* physics = nullptr;
    engine::Ref<TrainController> train;
    std::vector<engine::Ref<WagonController>> wagons;
    engine::Ref<CameraController> camera;
    e2e::EmptyZones emptyZones;  // no pickups: the train's own work only, and no win while it grows
    int largest = 0;

    explicit World(int wagonCount) {
        engine = bench_support::MakePlayEngine();
        physics = engine->GetModule<engine::PhysicsModule>();
        bench_support::LoadShippedContentForPlay();
        largest = bench_support::LargestLevel(true);
        SaveController::SetCurrentSavedLevel(largest);
        engine->Start(1);
        engine->RunFrames(3);
        train = engine::FindObjectOfType<TrainController>();
        camera = engine::FindObjectOfType<CameraController>();
        if (!train) return;
        Grow(wagonCount);
        for (WagonController* w : engine::FindObjectsOfType<WagonController>()) wagons.emplace_back(w);
        SetOff();
    }

    // Adds up to kWagonsPerHalt wagons at each stopper and drives on, until the train has `wagonCount`.
    void Grow(int wagonCount) {
        constexpr int kWagonsPerHalt = 4;
        for (int halts = 0; halts < 200 && static_cast<int>(train->TrainSegments().size()) - 1 < wagonCount; ++halts) {
            for (int f = 0; f < 60 * 30 && !train->IsWaitingAtStopper(); ++f) engine->RunFrames(1);
            const int missing = wagonCount - (static_cast<int>(train->TrainSegments().size()) - 1);
            train->AddNewWagons(std::min(missing, kWagonsPerHalt), false);
            for (const auto& car : train->TrainSegments()) {
                if (car.Get() != train->transform()) car->gameObject()->SetTag("Untagged");
            }
            engine->RunFrames(1);  // the new wagons' first frame
            SetOff();
            engine->RunFrames(1);
        }
        // Let the last wagons take up their places behind the train.
        for (int f = 0; f < 60 * 30 && !train->IsWaitingAtStopper(); ++f) engine->RunFrames(1);
    }
    ~World() {
        engine.reset();
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
    }

    void SetOff() { bench_support::SetOff(*train); }

    // Kept out of line so that an instruction count can be taken of it alone (callgrind --toggle-collect).
    [[gnu::noinline]] void TrainStep() {
        train->FixedUpdate();
        physics->Step(kStep);
        for (const auto& w : wagons) w->FixedUpdate();
        if (camera) camera->FixedUpdate();
    }
};

// Each run builds its own world and measures a fixed stretch of driving from the first stopper, so every
// run (and every repetition) times the same steps.
constexpr int kStepsPerRun = 150;

void BM_TrainFrame(benchmark::State& state) {
    const int wagonCount = static_cast<int>(state.range(0));
    World world(wagonCount);
    if (!world.train) {
        state.SkipWithError("no train on the largest level");
        return;
    }
    int moving = 0;
    float travelled = 0.0f;
    std::vector<engine::Vector3> start;
    for (const auto& w : world.wagons) start.push_back(w ? w->transform()->Position() : engine::Vector3(0.0f));
    for (auto _ : state) {
        const engine::Vector3 before = world.train->transform()->Position();
        world.TrainStep();
        travelled += engine::Math::Distance(world.train->transform()->Position(), before);
        if (world.train->IsWaitingAtStopper()) {
            state.PauseTiming();
            world.SetOff();
            state.ResumeTiming();
        }
        moving += world.train->HasStartedMoving() ? 1 : 0;
    }
    state.counters["wagons"] = static_cast<double>(world.wagons.size());
    state.counters["moving_share"] = static_cast<double>(moving) / static_cast<double>(state.iterations());
    state.counters["travelled"] = travelled;
    state.counters["crashed"] = world.train->IsCrashed() ? 1 : 0;
    // The wagons that moved over the measured stretch: the following that was measured.
    int followed = 0;
    for (size_t i = 0; i < world.wagons.size(); ++i) {
        if (WagonController* w = world.wagons[i].Get()) followed += w->transform()->Position() != start[i] ? 1 : 0;
    }
    state.counters["wagons_following"] = followed;
}
// On a shared machine the fastest repetition is the figure to compare: run with --benchmark_repetitions=N.
BENCHMARK(BM_TrainFrame)
    ->Arg(0)
    ->Arg(30)
    ->Arg(100)
    ->Iterations(kStepsPerRun)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
