#pragma once
// The trigger relay on the locomotive's front and rear sensors: each contact of the sensor's trigger collider
// is handed to the TrainController above it.
#include "engine/core/Component.h"

namespace Velmor::Quenderholt {

// What a sensor hands its contacts to: the locomotive above it (TrainController).
class TrainSensorListener : public engine::Component {
public:
    virtual void OnFrontSensorEnter(engine::Transform* hitWaypoint) = 0;
    virtual void OnRearSensorEnter(engine::Transform* other) = 0;
    virtual void OnRearSensorExit(engine::Transform* other) = 0;
};

class TrainSensor : public engine::Component {
public:
    // True: the front sensor; false: the rear one.
    bool isFrontSensor = true;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    TrainSensorListener* Locomotive() const { return loco.Get(); }

private:
    engine::Ref<TrainSensorListener> loco;
};

}  // namespace Velmor::Quenderholt
