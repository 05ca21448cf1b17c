/*
 * Hooks one handler to both level-end events, dropping the bool that victory carries. Subscribing
 * releases the earlier pair first, and zeroed tokens turn a repeated Unsubscribe, such as the
 * destructor's, into a no-op.
 */
#include "LevelEndListener.h"

#include "LevelManager.h"

namespace Velmor::Quenderholt {

void LevelEndListener::Subscribe(std::function<void()> onLevelEnded) {
    Unsubscribe();
    victoryToken_ = LevelManager::OnLevelVictoryEvent.Subscribe([onLevelEnded](bool) { onLevelEnded(); });
    defeatToken_ = LevelManager::OnLevelDefeatEvent.Subscribe(onLevelEnded);
}

void LevelEndListener::Unsubscribe() {
    if (victoryToken_) LevelManager::OnLevelVictoryEvent.Unsubscribe(victoryToken_);
    if (defeatToken_) LevelManager::OnLevelDefeatEvent.Unsubscribe(defeatToken_);
    victoryToken_ = 0;
    defeatToken_ = 0;
}

}  // namespace Velmor::Quenderholt
