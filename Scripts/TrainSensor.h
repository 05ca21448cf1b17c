#pragma once
// The trigger relay on the locomotive's front and rear sensors: each contact of the sensor's trigger collider
// is handed to the TrainController above it.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

class TrainController;

class TrainSensor : public engine::Component {
public:
    // True: the front sensor; false: the rear one.
    bool isFrontSensor = true;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    TrainController* Locomotive() const { return loco.Get(); }

private:
    engine::Ref<TrainController> loco;
};

}  // namespace Velmor::Quenderholt
