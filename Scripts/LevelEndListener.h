#pragma once
// A subscription to both ends of a level (victory and defeat) with one handler, for the play field's
// decorations that stop when the level is over. Held in a NonCopied<> member of a component.
#include <functional>

#include "engine/core/Event.h"

namespace Velmor::Quenderholt {

class LevelEndListener {
public:
    LevelEndListener() = default;
    LevelEndListener(const LevelEndListener&) = delete;
    LevelEndListener& operator=(const LevelEndListener&) = delete;
    LevelEndListener(LevelEndListener&&) = delete;
    LevelEndListener& operator=(LevelEndListener&&) = delete;
    ~LevelEndListener() { Unsubscribe(); }

    // Replaces an earlier subscription.
    void Subscribe(std::function<void()> onLevelEnded);
    void Unsubscribe();

private:
    engine::EventToken victoryToken_ = 0;
    engine::EventToken defeatToken_ = 0;
};

}  // namespace Velmor::Quenderholt
