/*
 * Keeps one persistent manager alive, binds it to the settings asset, and freezes or resumes the
 * game as the connection is lost or returns. AutoInitialize creates the object, Awake claims
 * instance_ and finds the asset, and Start launches the monitor routine if the settings ask for
 * it. The static getters go through instance_ and Settings, so they still answer when either is
 * missing.
 */
#include "GameSettingsManager.h"

#include <algorithm>

#include "GameMessage.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(GameSettingsManager);

engine::Ref<GameSettingsManager> GameSettingsManager::instance_;

namespace {
void GameSettingsManagerAutoInitialize() { GameSettingsManager::AutoInitialize(); }
}  // namespace
// Because this runs before the first scene loads, a manager placed in a scene finds instance_
// already taken and removes itself in Awake.
ENGINE_STARTUP_HOOK(engine::StartupStage::BeforeSceneLoad, GameSettingsManagerAutoInitialize);

void GameSettingsManager::AutoInitialize() {
    if (instance_) return;
    auto* go = engine::GameObject::Create("GameSettingsManager (Auto-Spawned)");
    auto* manager = go->AddComponent<GameSettingsManager>();
    // Set here without relying on Awake having run inside AddComponent. Either order works, since
    // Awake removes the object only when instance_ holds a different manager.
    instance_ = manager;
    engine::DontDestroyOnLoad(go);
}

void GameSettingsManager::Fields(engine::FieldVisitor& v) { v("gameSettings", gameSettings); }

void GameSettingsManager::Awake() {
    if (!instance_) {
        instance_ = this;
        engine::DontDestroyOnLoad(gameObject());
    } else if (instance_.Get() != this) {
        // The whole object goes, with whatever else is attached to it. Returning here keeps the
        // duplicate from applying the screen settings again.
        engine::Destroy(gameObject());
        return;
    }
    // A reference that is already assigned wins, then whichever settings asset is loaded, then the
    // one found by name.
    if (!gameSettings) gameSettings = engine::AssetDatabase::FindFirst<GameSetting>();
    if (!gameSettings) gameSettings = engine::AssetDatabase::Load<GameSetting>("Game Settings");
    if (!gameSettings) {
        engine::Log::Error(
            "[GameSettingsManager] The Game Settings asset is not in this build! Top speed, acceleration, frame "
            "rate and every other setting fall back to built-in defaults. Add it to the build as a preloaded "
            "asset with 'Tools > VELMOR > Quenderholt > Register Runtime Data', then rebuild the game.");
    }
    ApplyScreenSettings();
}

// gameSettings is a plain pointer and cannot tell whether its asset still exists, so callers get
// the answer of a Ref made from it. The Ref is remade only when the field has changed since;
// remaking it on each call could read a pointer to an asset that is gone.
GameSetting* GameSettingsManager::Settings() const {
    if (gameSettings != *trackedPointer_) {
        *trackedPointer_ = gameSettings;
        *trackedSettings_ = gameSettings;
    }
    return trackedSettings_->Get();
}

const GameSetting* GameSettingsManager::CurrentSettings() {
    GameSettingsManager* manager = instance_.Get();
    return manager ? manager->Settings() : nullptr;
}

void GameSettingsManager::ApplyScreenSettings() {
    GameSetting* settings = Settings();
    if (!settings) return;
    engine::Device::SetSleepTimeout(settings->sleepTimeout);
    if (settings->setFrameRateAutomatically) {
        engine::Device::SetTargetFrameRate(-1);
        return;
    }
    // Both conditions must hold: at 10% and discharging the default settings give 30, at 10% on
    // the charger they give 60. A later change in the battery has no effect until this method runs
    // again.
    const bool lowBattery = engine::Device::GetBatteryStatus() == engine::BatteryStatus::Discharging &&
                            engine::Device::BatteryLevel() < 0.15f;
    engine::Device::SetTargetFrameRate(
        static_cast<int>(lowBattery ? settings->batterySaveFrameRate : settings->defaultFrameRate));
}

// The fallbacks in these five getters equal the member defaults in GameSetting.h; change them
// together.
float GameSettingsManager::TopSpeed() {
    const GameSetting* s = CurrentSettings();
    return s ? s->topSpeed : 10.0f;
}
float GameSettingsManager::AccelerationIncrement() {
    const GameSetting* s = CurrentSettings();
    return s ? s->accelerationIncrement : 1.0f;
}
float GameSettingsManager::MinSwipeDistance() {
    const GameSetting* s = CurrentSettings();
    return s ? s->minSwipeDistance : 45.0f;
}
float GameSettingsManager::ArrowMoveSpeed() {
    const GameSetting* s = CurrentSettings();
    return s ? s->arrowMoveSpeed : 3.0f;
}
float GameSettingsManager::ArrowBounceDistance() {
    const GameSetting* s = CurrentSettings();
    return s ? s->arrowBounceDistance : 0.5f;
}

}  // namespace Velmor::Quenderholt

namespace Velmor::Quenderholt {

// requireNetworkToPlay is read once. Turning it on later starts no monitor, and turning it off
// does not stop a running one.
void GameSettingsManager::Start() {
    GameSetting* settings = Settings();
    if (settings && settings->requireNetworkToPlay) StartRoutine(NetworkMonitor());
}

// Leaves isNetworkBlocked untouched, so the monitor's recovery branch does not treat this message
// as its own freeze.
void GameSettingsManager::ShowNetworkFailScreen() {
    GameSetting* settings = Settings();
    GameMessage* message = GameMessage::Instance();
    if (!settings || !message) return;
    message->ShowMessage(settings->networkText01, settings->networkText02, settings->networkIcon);
}

// Probes in a loop and acts only when the state changes. The waits use real time because the
// freeze sets the time scale to 0, under which a scaled wait would not end and the game could not
// resume.
engine::Routine GameSettingsManager::NetworkMonitor() {
    // Let a loading message finish first.
    co_await engine::WaitUntil([] {
        // A missing overlay or panel counts as not loading; otherwise the monitor would wait for
        // something that may never appear.
        GameMessage* message = GameMessage::Instance();
        return !message || !message->loadingPanel || !message->loadingPanel->ActiveInHierarchy();
    });
    co_await engine::WaitForSecondsRealtime(0.5f);

    bool timeoutReported = false;
    while (true) {
        GameSetting* settings = Settings();
        if (!settings) co_return;

        // Stays true when the device reports no network at all, so that case needs no probe.
        bool offline = true;
        if (engine::Network::IsReachable()) {
            // A probe must end (a time-out of 0 would let an unanswered request hold the monitor for ever),
            // and one the HTTP client refuses would fail every probe. The loader keeps a loaded asset in range;
            // this holds for one changed in code.
            const int timeout = std::clamp(settings->pingTimeoutSeconds, GameSetting::MinPingTimeoutSeconds,
                                           GameSetting::MaxPingTimeoutSeconds);
            if (timeout != settings->pingTimeoutSeconds && !timeoutReported) {
                engine::Log::Warning("[GameSettingsManager] pingTimeoutSeconds {} is outside {} to {}; probing with {} s.",
                                     settings->pingTimeoutSeconds, GameSetting::MinPingTimeoutSeconds,
                                     GameSetting::MaxPingTimeoutSeconds, timeout);
                timeoutReported = true;
            }
            // Released as soon as it completes, or with the routine if it is stopped while waiting.
            engine::HttpRequest probe = engine::Http::Get(settings->pingUrl, timeout);
            // The lambda may hold probe by reference because probe lives in the coroutine's frame,
            // which survives the suspension.
            co_await engine::WaitUntil([&probe] { return probe.IsDone(); });
            offline = !probe.Succeeded();
            probe = engine::HttpRequest();
            // Fetched again because the asset may have gone during the wait, and the texts and
            // interval are read below.
            settings = Settings();
            if (!settings) co_return;
        }

        // Two failed passes in a row freeze the game and show the message once, since the second
        // finds the flag already set.
        if (offline && !isNetworkBlocked) {
            isNetworkBlocked = true;
            engine::Time::setTimeScale(0.0f);
            engine::AudioListener::SetPause(true);
            if (GameMessage* message = GameMessage::Instance())
                message->ShowMessage(settings->networkText01, settings->networkText02, settings->networkIcon);
            engine::Log::Warning("[GameSettingsManager] True internet connection lost! Gameplay frozen.");
        } else if (!offline && isNetworkBlocked) {
            isNetworkBlocked = false;
            engine::Time::setTimeScale(1.0f);
            engine::AudioListener::SetPause(false);
            if (GameMessage* message = GameMessage::Instance()) message->HideMessage();
            engine::Log::Info("[GameSettingsManager] True internet restored! Gameplay resuming.");
        }

        // Counted from the end of the probe: with an interval of 3 s and a probe that runs out
        // after 2 s, passes lie about 5 s apart.
        co_await engine::WaitForSecondsRealtime(settings->networkCheckInterval);
    }
}

}  // namespace Velmor::Quenderholt
