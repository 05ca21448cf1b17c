#pragma once
// The locomotive's insides that only tests read: speeds, steering, the path chain and the crossing, the
// recorded path, the skin models and the contact log. The game reads none of them.
#include <string>
#include <vector>

#include "TrainController.h"

namespace Velmor::Quenderholt {

struct TrainProbe {
    TrainController& train;

    explicit TrainProbe(TrainController* t) : train(*t) {}
    explicit TrainProbe(const engine::Ref<TrainController>& t) : train(*t) {}

    float CurrentSpeed() const { return train.run_->currentSpeed; }
    float TargetSpeed() const { return train.run_->targetSpeed; }
    bool IsPausedForGoalPickup() const { return train.run_->isPausedForGoalPickup; }
    engine::Transform* SteeringTarget() const { return train.run_->steeringTarget.Get(); }
    IntersectionManager* ActiveIntersection() const { return train.crossing_->Active(); }
    IntersectionManager* IntersectionCooldownTarget() const { return train.crossing_->CooldownTarget(); }
    int CurveLockRemainingCount() const { return train.pathChain_->CurveLockRemaining(); }
    const std::vector<engine::Ref<engine::Transform>>& PathChainNodes() const { return train.pathChain_->Nodes(); }
    const std::vector<HistoryPoint>& LocomotiveHistory() const { return train.run_->locomotiveHistory; }
    const std::vector<engine::Ref<engine::GameObject>>& SpawnedSkinModels() const { return train.skins_.models; }
    const RailNetwork& Network() const { return train.run_->railNetwork; }
    int AppliedWagonSkin() const { return train.skins_.requestedWagon; }
    // The names of the rail pieces the front sensor acted on, in order, once the log is on.
    const std::vector<std::string>& ContactLog() const { return train.contacts_->Log(); }
    void SetContactLogEnabled(bool enabled) const { train.contacts_->SetLogEnabled(enabled); }
};

}  // namespace Velmor::Quenderholt
