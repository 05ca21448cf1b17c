// The locomotive's per-frame step: the swipe that picks a path at a stopper, the tutorial-hand timer while
// the player hesitates there, and the moving sound kept in step with the motion.
#include <cmath>
#include <optional>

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

void TrainController::CacheUIGameplay() {
    // Inactive objects are included, so a HUD that is still hidden can be cached. TrackSwipeInput
    // checks whether it is showing before it accepts input.
    run_->cachedUIGameplay = engine::FindObjectOfType<UIGameplay>(true);
    // Cleared first, so a camera from an earlier HUD cannot linger. It stays null unless the root
    // canvas renders through a camera, and TrackSwipeInput passes it on in that form.
    run_->cachedUICamera = nullptr;
    if (!run_->cachedUIGameplay) return;
    const engine::Canvas* canvas = run_->cachedUIGameplay->GetComponentInParent<engine::Canvas>(true);
    if (canvas) canvas = canvas->rootCanvas();
    if (canvas && canvas->renderMode == engine::RenderMode::ScreenSpaceCamera) run_->cachedUICamera = canvas->worldCamera;
}

void TrainController::Update() {
    if (!isLevelComplete && !run_->isCrashed) {
        TrackSwipeInput();
        UpdateHelperTimer();
    }
    // Outside the check above, because the moving sound must also be stopped after a crash or a
    // win.
    UpdateMovingAudioState();
}

void TrainController::UpdateHelperTimer() {
    UIManager* ui = UIManager::Instance();
    // The timer advances only while the train waits at a stopper and there is a helper panel to
    // act on.
    if (!run_->isWaitingAtStopper || !ui || !ui->HelperPanel()) return;
    // Stays empty without a LevelManager, and is handed to the timer that way instead of as a
    // made-up number.
    std::optional<float> waitTime;
    if (LevelManager* levels = LevelManager::Instance()) waitTime = levels->helperUIWaitTime;
    switch (helperHand_->Tick(engine::Time::deltaTime(), ui->IsBlockingUIActive(), waitTime)) {
        case HelperHandTimer::Action::Show: ui->HelperPanel()->ShowHelper(); break;
        case HelperHandTimer::Action::Hide: ui->HelperPanel()->HideHelper(); break;
        case HelperHandTimer::Action::None: break;
    }
}

void TrainController::HideHelperHand() {
    if (UIManager* ui = UIManager::Instance(); ui && ui->HelperPanel()) ui->HelperPanel()->HideHelper();
}

void TrainController::UpdateMovingAudioState() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    // Checked anew each frame, so no other code has to report starts and stops. Speeds up to 0.1
    // count as standing still, which silences the tail of a slow-down.
    if (run_->isCrashed || isLevelComplete || run_->isWaitingAtStopper || run_->currentSpeed <= 0.1f) {
        audio->StopTrainMovingSound();
    } else {
        audio->StartTrainMovingSound();
    }
}

void TrainController::TrackSwipeInput() {
    UIGameplay* hud = run_->cachedUIGameplay.Get();
    if (!hud || !hud->gameObject()->ActiveInHierarchy()) {
        // A press begun before the HUD was hidden is dropped, so letting go later does not count
        // as a swipe.
        swipe_->Cancel();
        return;
    }
    if (engine::Input::GetMouseButtonDown(0)) {
        const engine::Vector2 position = engine::Input::MousePosition();
        const engine::RectTransform* area = hud->safeZoneArea.Get();
        // The swipe has to begin inside the safe zone but may end anywhere. Without a zone the
        // whole screen accepts a press.
        if (!area || engine::RectTransformUtility::RectangleContainsScreenPoint(*area, position, run_->cachedUICamera.Get())) {
            swipe_->Press(position);
        }
    }
    // Not an else branch of the press: a press and release within the same frame are both handled.
    if (!swipe_->IsTracking() || !engine::Input::GetMouseButtonUp(0)) return;
    // Release is dereferenced unchecked, so it relies on the IsTracking test just above.
    const engine::Vector2 delta = *swipe_->Release(engine::Input::MousePosition());
    // Tested after the release, so a swipe made while the train is moving is used up and cannot
    // act at the next stopper.
    if (!run_->isWaitingAtStopper || !run_->currentStopperRail) return;
    // Compares the straight-line length of the gesture: a delta of (30, 40) measures 50. Shorter
    // ones pass as taps, with no buzz and no warning.
    if (std::sqrt(delta.x * delta.x + delta.y * delta.y) < GameSettingsManager::MinSwipeDistance()) return;

    engine::Transform* chosen = ParseSwipeToRelativePath(delta);
    if (chosen) {
        ExecutePathTransition(chosen);
        if (UIManager* ui = UIManager::Instance()) ui->TriggerPlayModeFromGesture();
        return;
    }
    // Reached when the swipe was long enough but its direction has no path at this stopper, so the
    // player feels a buzz and the train keeps waiting.
    HapticManager::PlayMedium();
    engine::Log::Warning(
        "[LOCO] Swipe registered, but chosenPath was null! Check the path assignments (pathForward, pathLeft, "
        "pathRight) of stopper '{}' in the editor.",
        run_->currentStopperRail->gameObject()->Name());
}

engine::Transform* TrainController::ParseSwipeToRelativePath(const engine::Vector2& delta) const {
    Rails* stopper = run_->currentStopperRail.Get();
    if (!stopper) return nullptr;
    const engine::Vector3 forward = transform()->Forward();
    engine::Vector2 heading(steering_->Heading().x, steering_->Heading().z);
    // The train's forward is flattened to the ground plane and normalised. If it points almost
    // straight up or down, with a flat length of 0.01 or less, dividing by that length would be
    // unreliable, so the steering's last heading stands in.
    if (forward.x * forward.x + forward.z * forward.z > 1e-4f) {
        const float n = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        heading = engine::Vector2(forward.x / n, forward.z / n);
    }
    // Classify gets the heading along with the swipe, so the result is a side of the stopper as
    // seen from the train. A side without an assigned path gives null, just as an unclear swipe
    // does.
    switch (SwipeGesture::Classify(delta, heading)) {
        case SwipeDirection::Right: return stopper->pathRight.Get();
        case SwipeDirection::Left: return stopper->pathLeft.Get();
        case SwipeDirection::Forward: return stopper->pathForward.Get();
        case SwipeDirection::None: break;
    }
    return nullptr;
}

}  // namespace Velmor::Quenderholt
