/*
 * Plays an endless two-part swipe demonstration with a hand and two dotted trails. Awake builds
 * the keyframes, OnEnable starts PlayTutorialLoop and OnDisable stops it, so ShowHelper and
 * HideHelper only switch the game object. In each part the loop places the hand, fades the group
 * in, runs AnimateTrack over one keyframe list, fades out and pauses.
 */
#include "UI/UIHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIHelper);

void UIHelper::Fields(engine::FieldVisitor& v) {
    v("helperHand", helperHand);
    v("helperDots01", helperDots01);
    v("helperDots02", helperDots02);
    v("swipeDuration", swipeDuration);
    v("pauseBetweenAnimations", pauseBetweenAnimations);
}

void UIHelper::Awake() {
    canvasGroup = gameObject()->GetOrAddComponent<engine::CanvasGroup>();
    // The loop reads the first keyframe of both tracks, so they have to be filled before OnEnable
    // starts it.
    InitializeKeyframes();
}

void UIHelper::InitializeKeyframes() {
    static constexpr float fills[7] = {0.1f, 0.26f, 0.4f, 0.55f, 0.7f, 0.85f, 1.0f};
    static constexpr float xs[7] = {-30.0f, -8.5f, 13.5f, 35.0f, 57.5f, 80.5f, 102.5f};
    static constexpr float ys[7] = {485.0f, 508.0f, 530.0f, 555.0f, 575.0f, 600.0f, 620.0f};
    anim01Keyframes.clear();
    anim02Keyframes.clear();
    for (int i = 0; i < 7; ++i) {
        // The first track keeps y at 553 while x grows; the second keeps x at 35.6 while y grows.
        // Both share the same fill steps.
        anim01Keyframes.emplace_back(xs[i], 553.0f, fills[i]);
        anim02Keyframes.emplace_back(35.6f, ys[i], fills[i]);
    }
}

void UIHelper::ShowHelper() { gameObject()->SetActive(true); }
void UIHelper::HideHelper() { gameObject()->SetActive(false); }

void UIHelper::OnEnable() {
    // Stopping a leftover loop first keeps two loops from moving the same hand.
    if (*tutorialLoopCoroutine) StopRoutine(*tutorialLoopCoroutine);
    *tutorialLoopCoroutine = StartRoutine(PlayTutorialLoop());
}

void UIHelper::OnDisable() {
    if (*tutorialLoopCoroutine) StopRoutine(*tutorialLoopCoroutine);
    *tutorialLoopCoroutine = {};
}

void UIHelper::SetFill(engine::Image* trail, float fill) const {
    if (trail) trail->fillAmount = fill;
}

engine::Routine UIHelper::PlayTutorialLoop() {
    for (;;) {
        SetFill(helperDots01.Get(), 0.0f);
        SetFill(helperDots02.Get(), 0.0f);
        if (canvasGroup) canvasGroup->alpha = 0.0f;
        // Without a hand there is nothing to show: the display stays invisible instead of failing.
        while (!helperHand) co_await engine::NextFrame();

        // The hand is placed while the group is still invisible, so its jump to the start of the
        // track is not seen.
        helperHand->SetAnchoredPosition(anim01Keyframes.front().position);
        co_await StartRoutine(FadeCanvasGroup(0.0f, 1.0f, 0.2f));
        co_await StartRoutine(AnimateTrack(&anim01Keyframes, helperDots01));
        co_await StartRoutine(FadeCanvasGroup(1.0f, 0.0f, 0.2f));
        // The trail is emptied only after the fade-out, so it does not vanish while still visible.
        SetFill(helperDots01.Get(), 0.0f);
        co_await engine::WaitForSeconds(pauseBetweenAnimations);

        if (helperHand) helperHand->SetAnchoredPosition(anim02Keyframes.front().position);
        co_await StartRoutine(FadeCanvasGroup(0.0f, 1.0f, 0.2f));
        co_await StartRoutine(AnimateTrack(&anim02Keyframes, helperDots02));
        co_await StartRoutine(FadeCanvasGroup(1.0f, 0.0f, 0.2f));
        SetFill(helperDots02.Get(), 0.0f);
        co_await engine::WaitForSeconds(pauseBetweenAnimations * 1.5f);
    }
}

// The list is held by pointer across frames, so it must outlive the routine; the loop passes
// member vectors.
engine::Routine UIHelper::AnimateTrack(const std::vector<UIKeyframe>* keyframes, engine::Ref<engine::Image> trail) {
    const int n = static_cast<int>(keyframes->size());
    if (n == 0) co_return;
    float elapsed = 0.0f;
    while (elapsed < swipeDuration) {
        elapsed += engine::Time::deltaTime();
        const float t = swipeDuration > 0.0f ? std::clamp(elapsed / swipeDuration, 0.0f, 1.0f) : 1.0f;
        // Maps time onto the keyframe index. With 7 keyframes and 0.3 s of 1.2 s, t is 0.25 and s
        // is 1.5, so i is 1, j is 2 and f is 0.5; on the first track that gives x = 2.5 and fill =
        // 0.33.
        const float s = t * static_cast<float>(n - 1);
        const int i = std::min(static_cast<int>(std::floor(s)), n - 1);
        // At t = 1 both i and j are the last index, which keeps the read inside the list.
        const int j = std::min(i + 1, n - 1);
        const float f = std::clamp(s - static_cast<float>(i), 0.0f, 1.0f);
        const UIKeyframe& a = (*keyframes)[static_cast<size_t>(i)];
        const UIKeyframe& b = (*keyframes)[static_cast<size_t>(j)];
        if (helperHand) helperHand->SetAnchoredPosition(a.position + (b.position - a.position) * f);
        SetFill(trail.Get(), a.fillAmount + (b.fillAmount - a.fillAmount) * f);
        co_await engine::NextFrame();
    }
    // Sets the exact end pose, also when swipeDuration is zero and the loop above never ran.
    if (helperHand) helperHand->SetAnchoredPosition(keyframes->back().position);
    SetFill(trail.Get(), keyframes->back().fillAmount);
}

engine::Routine UIHelper::FadeCanvasGroup(float start, float end, float duration) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += engine::Time::deltaTime();
        if (canvasGroup) canvasGroup->alpha = start + (end - start) * std::clamp(elapsed / duration, 0.0f, 1.0f);
        co_await engine::NextFrame();
    }
    if (canvasGroup) canvasGroup->alpha = end;
}

}  // namespace Velmor::Quenderholt
