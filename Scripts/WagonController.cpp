#include "WagonController.h"

#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(WagonController);

}  // namespace Velmor::Quenderholt
