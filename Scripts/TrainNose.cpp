/*
 * Looks the owning controller up once in Awake, so Locomotive() merely reads a stored reference.
 */
#include "TrainNose.h"

#include "TrainController.h"
#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(TrainNose);

void TrainNose::Awake() { locomotive_ = GetComponentInParent<TrainController>(true); }

}  // namespace Velmor::Quenderholt
