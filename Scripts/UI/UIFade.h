#pragma once
// The full-screen fade between levels: moves the alpha of one image to 1 (covered) or 0 (revealed) over a
// fixed real-time duration. One per game scene; it does not persist.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Image;
}

namespace Velmor::Quenderholt {

class UIFade : public engine::Component {
public:
    engine::Ref<engine::Image> Fade_Panel;
    float fadeDuration = 0.35f;  // real seconds

    static UIFade* Instance() { return instance_.Get(); }

    // Start a fade and return its routine, for a caller's routine to wait on (no handle without a panel).
    engine::RoutineHandle FadeOutRoutine(std::function<void()> onComplete = {});
    engine::RoutineHandle FadeInRoutine(std::function<void()> onComplete = {});
    void FadeOut(std::function<void()> onComplete = {});
    void FadeIn(std::function<void()> onComplete = {});

    bool IsFading() const { return IsRunning(*activeFadeRoutine); }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

private:
    engine::RoutineHandle StartFade(float targetAlpha, std::function<void()> onComplete);
    engine::Routine Fade(float targetAlpha, std::function<void()> onComplete);

    engine::NonCopied<engine::RoutineHandle> activeFadeRoutine;

    static engine::Ref<UIFade> instance_;
};

}  // namespace Velmor::Quenderholt
