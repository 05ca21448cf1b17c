/*
 * Keeps the level title in step with the loaded level. It listens to the level-loaded event only
 * while enabled, and the handler, OnEnable and Start all go through RefreshLevelText, which reads
 * the current level from LevelManager.
 */
#include "UI/UIGameplay.h"

#include <fmt/format.h>

#include "LevelManager.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIGameplay);

void UIGameplay::Fields(engine::FieldVisitor& v) {
    v("playButton", playButton);
    v("stationButton", stationButton);
    v("settingsButton", settingsButton);
    v("devButton", devButton);
    v("passengerCountBar", passengerCountBar);
    v("UIMain", UIMain);
    v("levelUIText", levelUIText);
    v("passengersUIText", passengersUIText);
    v("safeZoneArea", safeZoneArea);
}

void UIGameplay::OnEnable() {
    *levelLoadedToken_ = LevelManager::OnLevelLoadedEvent.Subscribe(
        [this](int levelIndex, bool isGoldRail) { HandleLevelLoaded(levelIndex, isGoldRail); });
    // A level loaded while this was disabled sent its event unheard, so the title is read again
    // here.
    RefreshLevelText();
}

void UIGameplay::OnDisable() { LevelManager::OnLevelLoadedEvent.Unsubscribe(*levelLoadedToken_); }

void UIGameplay::Start() { RefreshLevelText(); }

void UIGameplay::HandleLevelLoaded(int, bool) { RefreshLevelText(); }

void UIGameplay::RefreshLevelText() {
    LevelManager* levels = LevelManager::Instance();
    if (!levelUIText || !levels || !levels->CurrentLevelData()) return;
    // The number is padded to two digits: 7 gives "LEVEL 07" and 100 gives "LEVEL 100".
    levelUIText->text =
        levels->IsCurrentLevelGoldRail() ? std::string("Gold Rail") : fmt::format("LEVEL {:02d}", levels->DisplayLevelNumber());
}

}  // namespace Velmor::Quenderholt
