#pragma once
// The settings applier: finds the game settings at start-up, applies the screen settings once, runs the
// network monitor, and answers the tuning values gameplay needs with built-in fallbacks.
#include "GameSetting.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

class GameSettingsManager : public engine::Component {
public:
    // Master Game Settings Reference; filled at creation when empty.
    GameSetting* gameSettings = nullptr;

    static GameSettingsManager* Instance() { return instance_.Get(); }

    // The settings' values, or the built-in ones when there is no manager or no settings asset.
    static float TopSpeed();
    static float AccelerationIncrement();
    static float MinSwipeDistance();
    static float ArrowMoveSpeed();
    static float ArrowBounceDistance();

    // Sleep time-out and frame rate, once, at creation.
    void ApplyScreenSettings();
    bool IsGameplayBlockedByNetwork() const { return isNetworkBlocked; }
    // Shows the no-internet message without freezing the game (the ads flow, after a failed ad offline).
    void ShowNetworkFailScreen();

    // Run once before the first scene loads: creates the persistent manager when there is none.
    static void AutoInitialize();

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

private:
    // The settings asset while it exists (a forgotten asset counts as missing).
    GameSetting* Settings() const;
    static const GameSetting* CurrentSettings();
    // Probes true internet access every few seconds; freezes the game while offline.
    engine::Routine NetworkMonitor();

    bool isNetworkBlocked = false;
    mutable engine::NonCopied<engine::Ref<GameSetting>> trackedSettings_;
    mutable engine::NonCopied<GameSetting*> trackedPointer_;

    static engine::Ref<GameSettingsManager> instance_;
};

}  // namespace Velmor::Quenderholt
