#pragma once
// Marks the small trigger at the locomotive's front through which coin pickups recognise the train.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class TrainController;

class TrainNose : public engine::Component {
public:
    void Awake() override;

    // The TrainController on this object or the nearest parent that has one, found at creation.
    TrainController* Locomotive() const { return locomotive_.Get(); }

private:
    engine::Ref<TrainController> locomotive_;
};

}  // namespace Velmor::Quenderholt
