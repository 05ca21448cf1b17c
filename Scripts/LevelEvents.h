#pragma once
// The four level events the level flow raises, apart from it, so a listener needs nothing else of the flow.
// LevelManager names them as its own (LevelManager::OnLevelLoadedEvent and so on).
#include "engine/core/Event.h"

namespace Velmor::Quenderholt {

struct LevelEvents {
    // Level index, Gold Rail flag. Raised after the goal and colours are set, before the rebuild.
    static inline engine::Event<int, bool> OnLevelLoadedEvent;
    // Passengers now, goal.
    static inline engine::Event<int, int> OnPassengerAddedEvent;
    // Gold Rail flag.
    static inline engine::Event<bool> OnLevelVictoryEvent;
    static inline engine::Event<> OnLevelDefeatEvent;
};

}  // namespace Velmor::Quenderholt
