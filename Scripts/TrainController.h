#pragma once
// The locomotive, as far as the level build and the level flow need it today: it can be skinned and asked
// for its victory. Motion, sensors, wagons and sequences come with the locomotive's own work.
#include <functional>

#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class TrainController : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    // Remembers the skin pair; the models are swapped once skins exist.
    void ApplySkins(int locomotiveSkinIndex, int wagonSkinIndex);
    // Without a victory sequence yet, the completion runs at once (and only for the first request).
    void TriggerVictorySequence(std::function<void()> onComplete);

    int AppliedLocomotiveSkin() const { return appliedLocomotiveSkin_; }
    int AppliedWagonSkin() const { return appliedWagonSkin_; }
    bool HasWon() const { return hasWon_; }

private:
    int appliedLocomotiveSkin_ = -1;
    int appliedWagonSkin_ = -1;
    bool hasWon_ = false;
};

}  // namespace Velmor::Quenderholt
