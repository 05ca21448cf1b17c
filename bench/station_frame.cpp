// The station screen at 1080 x 1920 offscreen on the machine's GL ES driver: the shipped panel with a full
// page of nine live skin models behind their stencil masks and the equipped train with its wagons in the
// showcase, all at rest. Whole engine frames (3D pass, UI, the two camera views). Counters: draw calls of
// the page (its masks and models), of the showcase, of the UI's own batches, and of the whole frame
// (goal: at most 30 for the page).
//
// A repeatable figure, instructions per frame, from a fixed number of frames (one command line; Ir / 30);
// the set-up runs uninstrumented, as drawing it under valgrind takes a long while:
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no --toggle-collect='*StationWorld::Frame*'
//       build-rel/bench_station_frame --benchmark_filter='BM_StationFrame/iterations:30$'
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>  // no-ops outside valgrind
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SaveController.h"
#include "StationManager.h"
#include "app/WindowSurface.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/CameraView.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIModule.h"
#include "tests/support/GameTestHooks.h"

using namespace Velmor::Quenderholt;

namespace {

struct StationWorld {
    std::unique_ptr<engine::Engine> engine;
    engine::RenderModule* render = nullptr;
    engine::UIModule* ui = nullptr;
    StationManager* station = nullptr;
    std::string error;

    StationWorld() {
        engine::Log::SetStderrEnabled(false);
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        engine::EngineOptions options;
        options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        options.fixedFrameTime = 1.0 / 60.0;
        engine = std::make_unique<engine::Engine>(std::move(options));
        engine::WindowOptions window;
        window.headless = true;
        window.width = 1080;
        window.height = 1920;
        window.vsync = false;
        app::WindowAndRenderer created = app::CreateWindowAndRenderer(window, error);
        if (!created.window) return;
        engine->AddModule(std::move(created.window));
        render = engine->AddModule(std::move(created.renderer));
        ui = engine->AddModule(std::make_unique<engine::UIModule>());
        engine->Start(-1);
        // Only the station is measured: the services the start-up hooks spawned go.
        for (engine::Scene* scene : engine->LoadedScenes()) {
            for (engine::GameObject* go : scene->RootObjects()) engine::DestroyImmediate(go);
        }
        engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR);
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        SaveController::SetPlayerCoins(5000);
        SaveController::SetUnlockedSkins({0, 2, 4, 7});
        SaveController::SetSelectedSkin(2);

        engine::GameObject* sun = engine::GameObject::Create("Sun");
        sun->transform()->SetRotation(engine::Math::Euler(55, -35, 0));
        sun->AddComponent<engine::Light>()->intensity = 0.8f;
        engine::GameObject* canvas = engine::CreateUIObject("UI");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        engine::GameObject* panel = engine::Instantiate(engine::AssetDatabase::FindTemplate("UI_Station"), canvas->transform());
        if (!panel) {
            error = "no UI_Station template";
            return;
        }
        panel->SetActive(true);
        station = panel->GetComponent<StationManager>();
        engine->RunFrames(150);  // the slots slide in and the showcase drives in and rests
        render->WaitForGpu();
    }
    ~StationWorld() {
        engine.reset();
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
    }

    // The 3D draw calls of one frame with only `view` drawing its camera.
    int DrawCallsOf(const char* view) {
        std::vector<engine::CameraView*> views = station->gameObject()->GetComponentsInChildren<engine::CameraView>(true);
        for (engine::CameraView* v : views) v->SetEnabled(v->gameObject()->Name() == view);
        engine->RunFrames(1);
        const int calls = render->stats().drawCalls;
        for (engine::CameraView* v : views) v->SetEnabled(true);
        return calls;
    }

    // Kept out of line so that an instruction count can be taken of it alone (callgrind --toggle-collect).
    [[gnu::noinline]] void Frame() { engine->RunFrames(1); }
};

void BM_StationFrame(benchmark::State& state) {
    StationWorld world;
    if (!world.station) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    const int page = world.DrawCallsOf("SlotModelsView");
    const int showcase = world.DrawCallsOf("ShowcaseView");
    world.Frame();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        world.Frame();
    }
    world.render->WaitForGpu();
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["slotModels"] = static_cast<double>(world.station->SlotModels().size());
    state.counters["pageDrawCalls"] = page;
    state.counters["showcaseDrawCalls"] = showcase;
    state.counters["uiDrawCalls"] = world.ui->stats().drawCalls;
    state.counters["frameDrawCalls"] = world.render->stats().drawCalls + world.ui->stats().drawCalls;
    state.counters["cameras"] = world.render->stats().cameras;
}
BENCHMARK(BM_StationFrame)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
BENCHMARK(BM_StationFrame)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
