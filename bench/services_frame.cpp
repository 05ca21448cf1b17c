// What the game's services add to a frame: a headless engine frame with the audio manager's pooled sources
// (loopback output) and the settings manager's network monitor probing the test HTTP backend, against the
// same engine with no services at all. Goal: nothing measurable (well under a microsecond a frame).
//
// Every variant has the same modules (audio on loopback, HTTP polling) and runs on a manual clock of
// 1/60 s, so the monitor probes every 3 s of frames, as it does in the game. Only the engine frame is timed;
// the loopback mix after it stands for the device's own thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "AudioManager.h"
#include "GameSettingsManager.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "tests/support/GameTestHooks.h"

namespace {

using Velmor::Quenderholt::AudioManager;
using Velmor::Quenderholt::GameSettingsManager;
using Velmor::Quenderholt::GameTestHooks;

constexpr const char* kProbeUrl = "https://probe.test/generate_204";

enum class Services {
    None,
    Idle,
    Playing,
    Saturated,  // playing, and the mix never rendered: no sound ends, every voice stays busy
};

// One engine with its modules and test backends; the services only when asked.
class ServicesEngine {
public:
    explicit ServicesEngine(Services services) {
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        auto http = std::make_unique<engine::ScriptedHttpBackend>();
        http_ = http.get();
        http_->SetStatus(kProbeUrl, 204);
        engine::Http::SetBackend(std::move(http));
        engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());

        engine::EngineOptions options;
        options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        options.fixedFrameTime = 1.0 / 60.0;
        engine_ = std::make_unique<engine::Engine>(std::move(options));
        engine_->AddModule(std::make_unique<engine::AudioModule>(engine::AudioOutput::Loopback));
        engine_->AddModule(std::make_unique<engine::HttpModule>());

        if (services != Services::None) {
            engine::AssetDatabase::LoadDirectory(QH_GENERATED_ASSETS_DIR);
            engine::AssetDatabase::LoadJson(std::string(R"({ "type": "GameSetting", "name": "Game Settings",
                                                             "pingUrl": ")") +
                                                kProbeUrl + "\" }",
                                            "data/GameSettings.json");
            engine::AssetDatabase::LoadJson(R"json({ "type": "AudioSettings", "name": "Audio Settings (Audio Clips)",
                                                     "CoinFill": "coin_fill" })json",
                                            "data/AudioSettings.json");
        }
        engine_->Start(-1);
        if (services == Services::None) {
            // The start-up hooks spawned the services (without settings); take them away.
            for (engine::GameObject* root : engine_->PersistentScene().RootObjects()) engine::DestroyImmediate(root);
        }
        playing_ = services == Services::Playing || services == Services::Saturated;
        mixing_ = services != Services::Saturated;
        // Past the start-up silence and the monitor's first wait.
        engine_->RunFrames(120);
    }

    ~ServicesEngine() {
        engine_.reset();
        engine::Http::SetBackend(nullptr);
        engine::Network::SetBackend(nullptr);
        engine::Preferences::SetBackend(nullptr);
        GameTestHooks::ResetSaveController();
        engine::AssetDatabase::Clear();
    }

    // One engine frame (timed) and then, untimed, the 1/60 s of mix the device would take on its own thread,
    // so that sounds end as they would on a phone.
    double Frame() {
        // A coin sound every fifth of a second.
        if (playing_ && ++frame_ % 12 == 0) {
            if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoinFill({1.0f, 0.0f, 2.0f});
        }
        auto start = std::chrono::steady_clock::now();
        engine_->Frame();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (mixing_) engine::AudioSystem::RenderLoopback(engine::AudioSystem::kLoopbackFrequency / 60);
        return seconds;
    }

    size_t Probes() const { return http_->Requested().size(); }

private:
    std::unique_ptr<engine::Engine> engine_;
    engine::ScriptedHttpBackend* http_ = nullptr;
    bool playing_ = false;
    bool mixing_ = true;
    int frame_ = 0;
};

void RunFrames(benchmark::State& state, Services services) {
    engine::LogCapture quiet;  // the service-less engine's start-up errors stay out of the report
    ServicesEngine game(services);
    size_t probesBefore = game.Probes();
    for (auto _ : state) state.SetIterationTime(game.Frame());
    state.counters["probes"] = static_cast<double>(game.Probes() - probesBefore);
    state.counters["voices"] = engine::AudioSystem::BusyVoices();
}

void BM_EmptyEngineFrame(benchmark::State& state) { RunFrames(state, Services::None); }
BENCHMARK(BM_EmptyEngineFrame)->UseManualTime();

// The pool of 8 sources and the two loops built, idle; the monitor probing every 3 s.
void BM_FrameWithAudioPoolAndNetworkMonitor(benchmark::State& state) { RunFrames(state, Services::Idle); }
BENCHMARK(BM_FrameWithAudioPoolAndNetworkMonitor)->UseManualTime();

// The same with a coin sound every 12 frames, as a run of pickups would give.
void BM_FrameWithServicesPlayingSounds(benchmark::State& state) { RunFrames(state, Services::Playing); }
BENCHMARK(BM_FrameWithServicesPlayingSounds)->UseManualTime();

// The worst case: all 48 voices busy, and every pick walks the whole pool.
void BM_FrameWithEveryVoiceBusy(benchmark::State& state) { RunFrames(state, Services::Saturated); }
BENCHMARK(BM_FrameWithEveryVoiceBusy)->UseManualTime();

}  // namespace
