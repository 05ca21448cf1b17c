// The locomotive's per-frame step: the swipe that picks a path at a stopper, the tutorial-hand timer while
// the player hesitates there, and the moving sound kept in step with the motion.
#include <cmath>

#include "AudioManager.h"
#include "GameSettingsManager.h"
#include "HapticManager.h"
#include "LevelManager.h"
#include "TrainController.h"
#include "UI/UIGameplay.h"
#include "UI/UIHelper.h"
#include "UI/UIManager.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace Velmor::Quenderholt {

// The camera stays null unless the root canvas draws through one, and TrackSwipeInput hands it to
// the rectangle test as it is. The root canvas is asked because the HUD may sit under a nested
// one.
void TrainController::CacheUIGameplay() {
    cachedUIGameplay = engine::FindObjectOfType<UIGameplay>(true);
    cachedUICamera = nullptr;
    if (!cachedUIGameplay) return;
    const engine::Canvas* canvas = cachedUIGameplay->GetComponentInParent<engine::Canvas>(true);
    if (canvas) canvas = canvas->rootCanvas();
    if (canvas && canvas->renderMode == engine::RenderMode::ScreenSpaceCamera) cachedUICamera = canvas->worldCamera;
}

// The sound step runs even after a crash or a finished level, because it is the step that stops
// the moving sound then.
void TrainController::Update() {
    if (!isLevelComplete && !isCrashed) {
        TrackSwipeInput();
        UpdateHelperTimer();
    }
    UpdateMovingAudioState();
}

void TrainController::UpdateHelperTimer() {
    UIManager* ui = UIManager::Instance();
    if (!isWaitingAtStopper || !ui || !ui->uiHelper()) return;
    if (ui->IsBlockingUIActive()) {
        // A blocking panel restarts the wait, so the hand appears only after a full
        // helperUIWaitTime without one. A hand already showing is taken down and may come back
        // later.
        stopperWaitTimer = 0.0f;
        if (helperUIShown) {
            ui->uiHelper()->HideHelper();
            helperUIShown = false;
        }
        return;
    }
    if (helperUIShown) return;
    stopperWaitTimer += engine::Time::deltaTime();
    LevelManager* levels = LevelManager::Instance();
    if (levels && stopperWaitTimer >= levels->helperUIWaitTime) {
        ui->uiHelper()->ShowHelper();
        helperUIShown = true;
    }
}

void TrainController::UpdateMovingAudioState() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    // At a speed of 0.1 or less the train counts as standing, so a slow creep makes no moving
    // sound.
    if (isCrashed || isLevelComplete || isWaitingAtStopper || currentSpeed <= 0.1f) {
        audio->StopTrainMovingSound();
    } else {
        audio->StartTrainMovingSound();
    }
}

void TrainController::TrackSwipeInput() {
    UIGameplay* hud = cachedUIGameplay.Get();
    if (!hud || !hud->gameObject()->ActiveInHierarchy()) {
        // A swipe in progress is dropped when the HUD goes away; otherwise a later release would
        // be measured from a stale start point.
        isTrackingSwipe = false;
        return;
    }
    if (engine::Input::GetMouseButtonDown(0)) {
        const engine::Vector2 position = engine::Input::MousePosition();
        const engine::RectTransform* area = hud->safeZoneArea.Get();
        // Without a safe zone a press anywhere may start a swipe. Only the start is tested, so the
        // finger may leave the area before release.
        if (!area || engine::RectTransformUtility::RectangleContainsScreenPoint(*area, position, cachedUICamera.Get())) {
            swipeStartPos = position;
            isTrackingSwipe = true;
        }
    }
    if (!isTrackingSwipe || !engine::Input::GetMouseButtonUp(0)) return;
    const engine::Vector2 delta = engine::Input::MousePosition() - swipeStartPos;
    isTrackingSwipe = false;
    // Waiting at a stopper is checked on release, not on press, so a swipe begun while the train
    // still rolls in counts if the train is waiting when it ends.
    if (!isWaitingAtStopper || !currentStopperRail) return;
    if (std::sqrt(delta.x * delta.x + delta.y * delta.y) < GameSettingsManager::MinSwipeDistance()) return;

    engine::Transform* chosen = ParseSwipeToRelativePath(delta);
    if (chosen) {
        ExecutePathTransition(chosen);
        if (UIManager* ui = UIManager::Instance()) ui->TriggerPlayModeFromGesture();
        return;
    }
    // A swipe that was long enough but gave no path is answered with a haptic pulse, and the train
    // keeps waiting for another one.
    HapticManager::PlayMedium();
    engine::Log::Warning(
        "[LOCO] Swipe registered, but chosenPath was null! Check the path assignments (pathForward, pathLeft, "
        "pathRight) of stopper '{}' in the editor.",
        currentStopperRail->gameObject()->Name());
}

// Turns a screen swipe into left, right or forward as seen from the train. With the train heading
// +x (hx 1, hz 0), an upward swipe (sx 0, sz 1) gives lateral 0 * 0 - 1 * 1 = -1 and along 0, so
// pathLeft is chosen.
engine::Transform* TrainController::ParseSwipeToRelativePath(const engine::Vector2& delta) const {
    Rails* stopper = currentStopperRail.Get();
    const float lengthSquared = delta.x * delta.x + delta.y * delta.y;
    if (!stopper || lengthSquared < 1e-4f) return nullptr;
    const float length = std::sqrt(lengthSquared);
    // The screen's right is world +x and its up is world +z.
    const float sx = delta.x / length, sz = delta.y / length;
    const engine::Vector3 forward = transform()->Forward();
    float hx = lastHeading.x, hz = lastHeading.z;
    // A forward vector that is almost vertical has no usable direction on the ground, so
    // lastHeading stands in for it.
    if (forward.x * forward.x + forward.z * forward.z > 1e-4f) {
        const float n = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        hx = forward.x / n;
        hz = forward.z / n;
    }
    const float lateral = sx * hz - sz * hx;  // towards the train's right
    const float along = sx * hx + sz * hz;
    // An exact diagonal is not sideways, so it falls through to the forward test. A swipe back
    // against the heading yields null, as does a path that is not assigned.
    if (std::fabs(lateral) > std::fabs(along)) return lateral > 0.0f ? stopper->pathRight.Get() : stopper->pathLeft.Get();
    return along > 0.0f ? stopper->pathForward.Get() : nullptr;
}

}  // namespace Velmor::Quenderholt
