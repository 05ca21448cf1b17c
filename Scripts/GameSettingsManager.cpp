#include "GameSettingsManager.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(GameSettingsManager);

engine::Ref<GameSettingsManager> GameSettingsManager::instance_;

namespace {
void GameSettingsManagerAutoInitialize() { GameSettingsManager::AutoInitialize(); }
}  // namespace
ENGINE_STARTUP_HOOK(engine::StartupStage::BeforeSceneLoad, GameSettingsManagerAutoInitialize);

void GameSettingsManager::AutoInitialize() {
    if (instance_) return;
    auto* go = engine::GameObject::Create("GameSettingsManager (Auto-Spawned)");
    auto* manager = go->AddComponent<GameSettingsManager>();
    instance_ = manager;
    engine::DontDestroyOnLoad(go);
}

void GameSettingsManager::Fields(engine::FieldVisitor& v) { v("gameSettings", gameSettings); }

void GameSettingsManager::Awake() {
    if (!instance_) {
        instance_ = this;
        engine::DontDestroyOnLoad(gameObject());
    } else if (instance_.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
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
    const bool lowBattery = engine::Device::GetBatteryStatus() == engine::BatteryStatus::Discharging &&
                            engine::Device::BatteryLevel() < 0.15f;
    engine::Device::SetTargetFrameRate(
        static_cast<int>(lowBattery ? settings->batterySaveFrameRate : settings->defaultFrameRate));
}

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
