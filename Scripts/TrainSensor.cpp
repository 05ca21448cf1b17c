/*
 * Passes trigger contacts on to the locomotive, with isFrontSensor choosing the front or rear
 * handler on entry. Exits are relayed for the rear sensor only. Awake finds the controller and
 * Start tries again; while there is none, contacts are dropped silently.
 */
#include "TrainSensor.h"

#include "TrainController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TrainSensor);

void TrainSensor::Fields(engine::FieldVisitor& v) { v("isFrontSensor", isFrontSensor); }

// Found before the first frame, so a contact in the very first physics step is relayed too.
void TrainSensor::Awake() { loco = GetComponentInParent<TrainController>(true); }

void TrainSensor::Start() {
    // Catches a sensor that was placed under its train after Awake had run.
    if (!loco) loco = GetComponentInParent<TrainController>(true);
    if (!loco) engine::Log::Error("[{}] No TrainController found in parent hierarchy.", gameObject()->Name());
}

void TrainSensor::OnTriggerEnter(engine::Collider& other) {
    TrainController* train = loco.Get();
    if (!train) return;
    if (isFrontSensor) {
        train->OnFrontSensorEnter(other.transform());
    } else {
        train->OnRearSensorEnter(other.transform());
    }
}

void TrainSensor::OnTriggerExit(engine::Collider& other) {
    if (TrainController* train = loco.Get(); train && !isFrontSensor) train->OnRearSensorExit(other.transform());
}

}  // namespace Velmor::Quenderholt
