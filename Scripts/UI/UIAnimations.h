#pragma once
// The animated transitions a screen asks of the UI manager (a button press before an action, a panel shown or
// hidden, the win screen handing over to the next level or to the station), apart from the manager, so the
// screens it drives need no manager header. UIManager implements them.
#include <functional>

#include "engine/core/Forward.h"

namespace Velmor::Quenderholt {

class UIAnimations {
public:
    // The live UI manager, or nullptr.
    static UIAnimations* Instance();

    virtual void TriggerButtonAnimation(engine::Transform* target, std::function<void()> callback) = 0;
    virtual void ShowAnimatedPanel(engine::GameObject* panel) = 0;
    virtual void HideAnimatedPanel(engine::GameObject* panel) = 0;
    virtual void TransitionWinToNextLevel(engine::GameObject* winPanel, engine::Transform* buttonPressed,
                                          std::function<void()> onReady) = 0;
    virtual void TransitionWinToStation(engine::GameObject* winPanel, engine::Transform* buttonPressed) = 0;

protected:
    ~UIAnimations() = default;
};

}  // namespace Velmor::Quenderholt
