#include "PassengerSpawnerZone.h"

#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(PassengerSpawnerZone);

}  // namespace Velmor::Quenderholt
