// Ten minutes of play at 60 fps: the game started as `quenderholt --headless --frames 36000` starts it (fixed
// 1/60 s frames, offscreen GL), online (its internet check answered by a scripted HTTP backend, so the
// game scene loads and the train runs), with the process's peak and current resident memory read at 1,000,
// 10,000 and 36,000 frames. Goal: the peak at 36,000 frames within 10 % of the one at 1,000, and under
// 200 MB.
//
//   build-rel/bench_soak                          the full run (a few minutes on the software renderer)
//   QH_SOAK_FRAMES=3600 build-rel/bench_soak      a shorter one
// One run per process: the peak is the process's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/core/Replay.h"
#include "engine/platform/Http.h"

namespace {

constexpr const char* kPingUrl = "http://probe.test/generate_204";

struct Memory {
    double peakMb = 0;
    double currentMb = 0;
};

// VmHWM and VmRSS of /proc/self/status.
Memory ReadMemory() {
    Memory m;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return m;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        long kb = 0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) m.peakMb = static_cast<double>(kb) / 1024.0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) m.currentMb = static_cast<double>(kb) / 1024.0;
    }
    std::fclose(status);
    return m;
}

int FramesToRun() {
    const char* text = std::getenv("QH_SOAK_FRAMES");
    int frames = text ? std::atoi(text) : 0;
    return frames > 0 ? frames : 36000;
}

void BM_SoakGameScene(benchmark::State& state) {
    const int frames = FramesToRun();
    char folder[] = "/tmp/quenderholt-soak-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary data folder");
        return;
    }
    engine::Log::SetStderrEnabled(false);
    app::LaunchOptions options;
    options.headless = true;
    options.frames = frames;
    options.dataDir = folder;
    options.pingUrl = kPingUrl;
    options.seed = 1;
    options.seedSet = true;

    engine::EngineOptions engineOptions;
    engineOptions.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
    engineOptions.fixedFrameTime = 1.0 / 60.0;
    engineOptions.seed = options.seed;
    engineOptions.seedSet = true;
    auto engine = std::make_unique<engine::Engine>(std::move(engineOptions));
    if (!app::AddModules(*engine, options)) {
        state.SkipWithError("the game could not start (no offscreen GL context?)");
        return;
    }
    auto http = std::make_unique<engine::ScriptedHttpBackend>();
    http->SetStatus(kPingUrl, 204);
    engine::Http::SetBackend(std::move(http));
    app::LoadContent(options);
    engine->Start(0);

    std::vector<int> checkpoints;
    for (int at : {1000, 10000}) {
        if (at < frames) checkpoints.push_back(at);
    }
    checkpoints.push_back(frames);
    std::vector<Memory> readings;
    for (auto _ : state) {
        int done = 0;
        for (int at : checkpoints) {
            engine->RunFrames(at - done);
            done = at;
            readings.push_back(ReadMemory());
        }
    }
    for (size_t i = 0; i < checkpoints.size(); ++i) {
        std::string at = std::to_string(checkpoints[i]);
        state.counters["peak_MB@" + at] = readings[i].peakMb;
        state.counters["rss_MB@" + at] = readings[i].currentMb;
    }
    state.counters["peak_growth_%"] = 100.0 * (readings.back().peakMb / readings.front().peakMb - 1.0);
    state.counters["frames"] = frames;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);

    engine.reset();
    engine::Log::SetStderrEnabled(true);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SoakGameScene)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
