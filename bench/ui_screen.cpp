// UI: laying out and drawing a screen of 200 widgets, 50 of them text labels (goal: under 0.3 ms of CPU per
// frame, at most 10 draw calls).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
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

// Layout, geometry and the GL calls. Here GL is Mesa's software rasteriser, whose fill work grows with
// the framebuffer; the argument is the framebuffer's width (portrait, 9:16).
void BM_UIScreenDrawGL(benchmark::State& state) {
    auto engine = MakeEngine();
    WindowOptions options;
    options.headless = true;
    options.width = static_cast<int>(state.range(0));
    options.height = options.width * 16 / 9;
    options.vsync = false;
    std::string error;
    WindowAndRenderer created = CreateWindowAndRenderer(options, error);
    if (!created.window) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    engine->AddModule(std::move(created.window));
    engine->AddModule(std::move(created.renderer))->SetPresentEnabled(false);
    auto* ui = engine->AddModule(std::make_unique<UIModule>());
    BuildScreen();
    for (auto _ : state) {
        ui->Collect();
        ui->Draw();
    }
    ReportCounters(state, *ui);
}
BENCHMARK(BM_UIScreenDrawGL)->Arg(270)->Arg(1080)->Unit(benchmark::kMicrosecond);

}  // namespace
