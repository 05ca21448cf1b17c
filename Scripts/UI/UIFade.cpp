/*
 * Moves the alpha of one panel image towards 1 or 0 in a routine that runs on unscaled time, so it
 * goes on while the game is paused. The public starters all lead to StartFade, which stops a
 * running fade, starts the new one and keeps its handle in activeFadeRoutine for IsFading.
 */
#include "UI/UIFade.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIFade);

engine::Ref<UIFade> UIFade::instance_;

void UIFade::Fields(engine::FieldVisitor& v) {
    v("Fade_Panel", Fade_Panel);
    v("fadeDuration", fadeDuration);
}

void UIFade::Awake() {
    if (!instance_) {
        instance_ = this;
    } else if (instance_.Get() != this) {
        // The first instance wins; a later one removes its own game object.
        engine::Destroy(gameObject());
    }
}

engine::RoutineHandle UIFade::FadeOutRoutine(std::function<void()> onComplete) {
    return StartFade(1.0f, std::move(onComplete));
}
engine::RoutineHandle UIFade::FadeInRoutine(std::function<void()> onComplete) {
    return StartFade(0.0f, std::move(onComplete));
}
void UIFade::FadeOut(std::function<void()> onComplete) { StartFade(1.0f, std::move(onComplete)); }
void UIFade::FadeIn(std::function<void()> onComplete) { StartFade(0.0f, std::move(onComplete)); }

engine::RoutineHandle UIFade::StartFade(float targetAlpha, std::function<void()> onComplete) {
    if (!Fade_Panel) {
        // The callback still runs without a panel, so a caller that continues from it is not left
        // waiting.
        if (onComplete) onComplete();
        return {};
    }
    // The interrupted fade's callback never runs; the new one starts from the alpha it left.
    if (IsRunning(*activeFadeRoutine)) StopRoutine(*activeFadeRoutine);
    engine::RoutineHandle handle = StartRoutine(Fade(targetAlpha, std::move(onComplete)));
    // A fade of no duration has already ended inside StartRoutine.
    *activeFadeRoutine = IsRunning(handle) ? handle : engine::RoutineHandle{};
    return handle;
}

engine::Routine UIFade::Fade(float targetAlpha, std::function<void()> onComplete) {
    engine::Image* panel = Fade_Panel.Get();
    panel->gameObject()->SetActive(true);
    const float startAlpha = panel->color.a;
    float elapsed = 0.0f;
    while (elapsed < fadeDuration) {
        elapsed += engine::Time::unscaledDeltaTime();
        float t = std::clamp(elapsed / fadeDuration, 0.0f, 1.0f);
        if (!Fade_Panel) co_return;
        // Half way through a fade from 0.4 to 1 the alpha is 0.4 + 0.6 * 0.5 = 0.7.
        Fade_Panel->color.a = startAlpha + (targetAlpha - startAlpha) * t;
        co_await engine::NextFrame();
    }
    if (!Fade_Panel) co_return;
    Fade_Panel->color.a = targetAlpha;
    if (targetAlpha <= 0.0f) Fade_Panel->gameObject()->SetActive(false);
    *activeFadeRoutine = {};
    // The handle is cleared before this call, so a callback that starts another fade does not stop
    // the routine it is called from.
    if (onComplete) onComplete();
}

}  // namespace Velmor::Quenderholt
