/*
 * Relays trigger contacts to the TrainSensorListener above it: the front sensor reports entries
 * only, the rear one entries and exits.
 */
#include "TrainSensor.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TrainSensor);

// The flag set here decides which listener callbacks a contact reaches.
void TrainSensor::Fields(engine::FieldVisitor& v) { v("isFrontSensor", isFrontSensor); }

// Found before the first frame, so a contact in the very first physics step is relayed too.
void TrainSensor::Awake() { loco = GetComponentInParent<TrainSensorListener>(true); }

// Second lookup for a parent that Awake could not find; if this fails too, the error names the
// object and its contacts are dropped.
void TrainSensor::Start() {
    if (!loco) loco = GetComponentInParent<TrainSensorListener>(true);
    if (!loco) engine::Log::Error("[{}] No TrainController found in parent hierarchy.", gameObject()->Name());
}

void TrainSensor::OnTriggerEnter(engine::Collider& other) {
    TrainSensorListener* train = loco.Get();
    if (!train) return;
    if (isFrontSensor) {
        train->OnFrontSensorEnter(other.transform());
    } else {
        train->OnRearSensorEnter(other.transform());
    }
}

void TrainSensor::OnTriggerExit(engine::Collider& other) {
    // A front sensor's exit is ignored, as the listener has no callback for it.
    if (TrainSensorListener* train = loco.Get(); train && !isFrontSensor) train->OnRearSensorExit(other.transform());
}

}  // namespace Velmor::Quenderholt
