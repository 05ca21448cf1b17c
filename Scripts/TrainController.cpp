#include "TrainController.h"

#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TrainController);

void TrainController::Fields(engine::FieldVisitor&) {}

void TrainController::ApplySkins(int locomotiveSkinIndex, int wagonSkinIndex) {
    appliedLocomotiveSkin_ = locomotiveSkinIndex;
    appliedWagonSkin_ = wagonSkinIndex;
}

void TrainController::TriggerVictorySequence(std::function<void()> onComplete) {
    if (hasWon_) return;
    hasWon_ = true;
    if (onComplete) onComplete();
}

}  // namespace Velmor::Quenderholt
