// Engine core: instantiating a level's worth of templates, and resuming many waiting routines.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

// The template below names this type and fills link through the key given in Fields; it leaves
// value out, so that stays at 1.
class Marker : public Component {
public:
    Ref<GameObject> link;
    float value = 1.0f;
    void Fields(FieldVisitor& v) override {
        v("link", link);
        v("value", value);
    }
};
ENGINE_REGISTER_COMPONENT(Marker);

class Waiter : public Component {
public:
    // Never finishes: each resume runs to the next co_await and waits again, so the number of
    // waiting routines stays the same from frame to frame.
    Routine Loop() {
        for (;;) co_await NextFrame();
    }
};

std::unique_ptr<Engine> MakeEngine() {
    EngineOptions options;
    options.clock = std::make_unique<ManualClock>();
    options.fixedFrameTime = 1.0 / 60.0;
    return std::make_unique<Engine>(std::move(options));
}

// A rail-piece-like template: a root and four children, two components referencing inside the tree.
const char* kPiece = R"({"type": "Template", "name": "Piece", "root": {"name": "Piece", "id": "root",
  "components": [{"type": "Marker", "link": "#a"}],
  "children": [{"name": "A", "id": "a", "components": [{"type": "Marker", "link": "#root"}]},
               {"name": "B", "position": [0, 0.1, 0]}, {"name": "C", "position": [0, 0, 0.5]},
               {"name": "D", "rotation": [0, 90, 0]}]}})";

void BM_InstantiateGrid28x28(benchmark::State& state) {
    Log::SetStderrEnabled(false);
    auto engine = MakeEngine();
    AssetDatabase::LoadJson(kPiece, "bench/piece.json");
    GameObject* piece = AssetDatabase::FindTemplate("Piece");
    for (auto _ : state) {
        state.PauseTiming();
        // The parent is made and destroyed with the clock stopped, so only the 784 copies are
        // timed, and each iteration starts without the pieces of the last one.
        GameObject* root = GameObject::Create("Level");
        state.ResumeTiming();
        for (int y = 0; y < 28; ++y) {
            for (int x = 0; x < 28; ++x) {
                Instantiate(piece, Vector3(x, 0, y), Math::Identity(), root->transform());
            }
        }
        state.PauseTiming();
        DestroyImmediate(root);
        state.ResumeTiming();
    }
    // Each copy is a root and four children, which gives 3920 objects; the Level parent is not
    // counted.
    state.counters["objects"] = 28 * 28 * 5;
    engine.reset();
    // The database outlives the engine, so the template is removed before this function runs again
    // or another benchmark starts.
    AssetDatabase::Clear();
    Log::SetStderrEnabled(true);
}
BENCHMARK(BM_InstantiateGrid28x28)->Unit(benchmark::kMillisecond);

void BM_Resume10000Routines(benchmark::State& state) {
    auto engine = MakeEngine();
    auto* host = GameObject::Create("Host")->AddComponent<Waiter>();
    // Each call of Loop makes a routine of its own, all 10000 on one component, and they are
    // started outside the timed loop.
    for (int i = 0; i < 10000; ++i) host->StartRoutine(host->Loop());
    for (auto _ : state) engine->Frame();
    engine.reset();
}
BENCHMARK(BM_Resume10000Routines)->Unit(benchmark::kMillisecond);

}  // namespace
