// UI: laying out and drawing a screen of 200 widgets, 50 of them text labels (goal: under 0.3 ms of CPU per
// frame, at most 10 draw calls).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <ctime>
#include <memory>
#include <string>

#include "app/WindowSurface.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIModule.h"

using namespace engine;

namespace {

std::unique_ptr<Engine> MakeEngine() {
    EngineOptions options;
    options.clock = std::make_unique<ManualClock>();
    options.fixedFrameTime = 1.0 / 60.0;
    return std::make_unique<Engine>(std::move(options));
}

// Starts the engine without the game's own services (their start-up hooks spawn them), so only the
// screen is measured. Modules added before take part in the start.
void StartBare(Engine& engine) {
    engine.Start(-1);
    for (Scene* scene : engine.LoadedScenes()) {
        for (GameObject* go : scene->RootObjects()) DestroyImmediate(go);
    }
}

GameObject* Place(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                  Vector2 size) {
    GameObject* go = CreateUIObject(name, parent);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return go;
}

// Ten panels in a column, each with a rounded background, a title, four labelled buttons (background,
// label, icon dot), a progress bar with a fill and a row of dots: 15 images and 5 labels per panel.
std::vector<Text*> BuildScreen() {
    GameObject* root = CreateUIObject("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    root->AddComponent<GraphicRaycaster>();
    std::vector<Text*> labels;
    auto addText = [&](GameObject* go, std::string text) {
        auto* label = go->AddComponent<Text>();
        label->text = std::move(text);
        label->fontSize = 40;
        label->alignment = TextAnchor::MiddleCenter;
        labels.push_back(label);
    };
    for (int p = 0; p < 10; ++p) {
        GameObject* panel = Place("Panel", root->transform(), {0, 1}, {1, 1}, {0, -90.0f - p * 180.0f}, {-40, 170});
        auto* background = panel->AddComponent<Image>();
        background->shape = ImageShape::RoundedRectangle;
        background->cornerRadius = 30;
        background->color = {0.1f, 0.2f, 0.5f, 0.9f};
        addText(Place("Title", panel->transform(), {0, 1}, {0, 1}, {160, -30}, {300, 50}), fmt::format("LEVEL {:02}", p + 1));
        for (int b = 0; b < 4; ++b) {
            GameObject* button = Place("Button", panel->transform(), {0, 0}, {0, 0}, {150.0f + b * 250.0f, 50}, {220, 70});
            auto* image = button->AddComponent<Image>();
            image->shape = ImageShape::RoundedRectangle;
            image->cornerRadius = 35;
            button->AddComponent<Button>();
            addText(Place("Label", button->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0}), fmt::format("Go {}", b));
            auto* dot = Place("Icon", button->transform(), {0, 0.5f}, {0, 0.5f}, {30, 0}, {30, 30})->AddComponent<Image>();
            dot->shape = ImageShape::Circle;
        }
        GameObject* track = Place("Track", panel->transform(), {1, 1}, {1, 1}, {-250, -30}, {400, 30});
        track->AddComponent<Image>()->color = {0.3f, 0.3f, 0.3f, 1};
        auto* fill = Place("Fill", track->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0})->AddComponent<Image>();
        fill->type = ImageType::Filled;
        fill->fillMethod = FillMethod::Horizontal;
        fill->fillAmount = 0.1f * p;
        for (int d = 0; d < 4; ++d) {
            auto* dot = Place("Dot", panel->transform(), {1, 0}, {1, 0}, {-200.0f + d * 40.0f, 40}, {24, 24})
                            ->AddComponent<Image>();
            dot->shape = ImageShape::Circle;
            dot->type = ImageType::Filled;
            dot->fillAmount = 0.25f * d;
        }
    }
    return labels;
}

void ReportCounters(benchmark::State& state, const UIModule& ui) {
    state.counters["graphics"] = ui.stats().graphics;
    state.counters["vertices"] = ui.stats().vertices;
    state.counters["drawCalls"] = ui.stats().drawCalls;
}

// Layout and geometry, no GL: the CPU work of a frame whatever the device.
void BM_UIScreenLayoutAndMesh(benchmark::State& state) {
    auto engine = MakeEngine();
    Screen::SetSize(1080, 1920);
    auto* ui = engine->AddModule(std::make_unique<UIModule>());
    BuildScreen();
    for (auto _ : state) {
        ui->Collect();
        benchmark::DoNotOptimize(ui->BuildMesh().vertices.data());
    }
    ReportCounters(state, *ui);
}
BENCHMARK(BM_UIScreenLayoutAndMesh)->Unit(benchmark::kMicrosecond);

// The same with the 50 labels' texts changing every frame (counters ticking).
void BM_UIScreenChangingTexts(benchmark::State& state) {
    auto engine = MakeEngine();
    Screen::SetSize(1080, 1920);
    auto* ui = engine->AddModule(std::make_unique<UIModule>());
    std::vector<Text*> labels = BuildScreen();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < labels.size(); ++i) labels[i]->text = fmt::format("{} / 50", (frame + i) % 100);
        ui->Collect();
        benchmark::DoNotOptimize(ui->BuildMesh().vertices.data());
    }
    ReportCounters(state, *ui);
}
BENCHMARK(BM_UIScreenChangingTexts)->Unit(benchmark::kMicrosecond);

// Thread CPU time, for the split of a frame between our code and the GL driver's work on this thread.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The UI module as the engine runs it, with the thread CPU time of each part added up: the UI's own work
// (layout and event dispatch before Update, layout and geometry at render time) and the GL submission
// (driver calls; with a software renderer these include its vertex and binning work).
class TimedUIModule final : public UIModule {
public:
    double uiSeconds = 0, glSeconds = 0;
    void OnBeforeUpdate() override {
        double t0 = ThreadSeconds();
        UIModule::OnBeforeUpdate();
        uiSeconds += ThreadSeconds() - t0;
    }
    void OnRender() override {
        double t0 = ThreadSeconds();
        Collect();
        BuildMesh();
        double t1 = ThreadSeconds();
        DrawBuiltMesh();
        glSeconds += ThreadSeconds() - t1;
        uiSeconds += t1 - t0;
    }
};

// Whole engine frames of the screen at a framebuffer of the argument's width (portrait, 9:16) on the
// machine's GL ES driver: window events, the 3D pass (no cameras: a clear), the UI and the swap. The
// goal is on ui_us + gl_us, the UI's CPU cost per frame; the second argument changes the 50 labels'
// texts every frame.
void BM_UIScreenFrame(benchmark::State& state) {
    auto engine = MakeEngine();
    WindowOptions options;
    options.headless = true;
    options.width = static_cast<int>(state.range(0));
    options.height = options.width * 16 / 9;
    options.vsync = false;
    std::string error;
    app::WindowAndRenderer created = app::CreateWindowAndRenderer(options, error);
    if (!created.window) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    engine->AddModule(std::move(created.window));
    RenderModule* render = engine->AddModule(std::move(created.renderer));
    auto* ui = engine->AddModule(std::make_unique<TimedUIModule>());
    StartBare(*engine);
    std::vector<Text*> labels = BuildScreen();
    const bool changing = state.range(1) != 0;
    engine->Frame();  // compiles the shader, fills the glyph atlas
    render->WaitForGpu();
    ui->uiSeconds = ui->glSeconds = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (changing) {
            for (size_t i = 0; i < labels.size(); ++i) labels[i]->text = fmt::format("{} / 50", (frame + i) % 100);
        }
        engine->Frame();
    }
    render->WaitForGpu();
    ReportCounters(state, *ui);
    double frames = static_cast<double>(state.iterations());
    state.counters["ui_us"] = ui->uiSeconds / frames * 1e6;
    state.counters["gl_us"] = ui->glSeconds / frames * 1e6;
    state.counters["ui_plus_gl_us"] = (ui->uiSeconds + ui->glSeconds) / frames * 1e6;
}
BENCHMARK(BM_UIScreenFrame)->ArgsProduct({{270, 1080}, {0, 1}})->ArgNames({"width", "changing"})->Unit(benchmark::kMicrosecond);

}  // namespace
