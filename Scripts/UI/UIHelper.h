#pragma once
// The tutorial hand: while shown, it loops a swipe to the right and a swipe upwards, the hand sliding along
// each track with a dotted trail filling behind it. Runs on scaled time, so it freezes with the game.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Velmor::Quenderholt {

class UIHelper : public engine::Component {
public:
    struct UIKeyframe {
        engine::Vector2 position{0.0f};
        float fillAmount = 0.0f;
        UIKeyframe(float x, float y, float fill) : position(x, y), fillAmount(fill) {}
    };

    engine::Ref<engine::RectTransform> helperHand;
    engine::Ref<engine::Image> helperDots01;
    engine::Ref<engine::Image> helperDots02;
    float swipeDuration = 1.2f;
    float pauseBetweenAnimations = 0.5f;

    void ShowHelper();
    void HideHelper();

    float GroupAlpha() const { return canvasGroup ? canvasGroup->alpha : 0.0f; }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void InitializeKeyframes();
    engine::Routine PlayTutorialLoop();
    engine::Routine AnimateTrack(const std::vector<UIKeyframe>* keyframes, engine::Ref<engine::Image> trail);
    engine::Routine FadeCanvasGroup(float start, float end, float duration);
    void SetFill(engine::Image* trail, float fill) const;

    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::NonCopied<engine::RoutineHandle> tutorialLoopCoroutine;
    std::vector<UIKeyframe> anim01Keyframes;
    std::vector<UIKeyframe> anim02Keyframes;
};

}  // namespace Velmor::Quenderholt
