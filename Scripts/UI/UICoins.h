#pragma once
// The coin bar: the player's balance and, while coins are paid in, a plus label under it. A transfer stores
// the new balance at once, then counts the shown number up in ticks with a click each, on real time.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

class UICoins : public engine::Component {
public:
    static constexpr int DefaultCoins = 1000;

    engine::Ref<engine::GameObject> coinsBar;
    engine::Ref<engine::Image> coinsIcon;
    engine::Ref<engine::Text> coinsText;
    engine::Ref<engine::Text> addedCoinsText;
    float totalAnimationTime = 0.7f;
    float minTickSpeed = 0.03f;
    float maxTickSpeed = 0.08f;
    float startDelay = 0.1f;
    float endDelay = 0.1f;

    void AnimateCoinTransfer(int amount, std::function<void()> onComplete);
    // Stores the paid coins and starts the count-up; returns the count's routine (none when nothing counts).
    engine::RoutineHandle StartTransfer(int amount, std::function<void()> onComplete);
    // Shows the stored balance (after another screen changed it).
    void RefreshFromStore();

    // The balance plus an amount, held within [0, INT_MAX].
    static int AddClamped(int balance, int amount);
    struct TickPlan {
        float delay = 0.0f;
        int coinsPerTick = 1;
    };
    TickPlan PlanTicks(int amount) const;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void OnDisable() override;

private:
    engine::Routine TransferRoutine(int amount, std::function<void()> onComplete);
    void ShowVisualCoins();

    int currentVisualCoins = 0;
    int transfersRunning_ = 0;
};

}  // namespace Velmor::Quenderholt
