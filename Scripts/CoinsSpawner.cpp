#include "CoinsSpawner.h"

#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(CoinsSpawner);

void CoinsSpawner::Fields(engine::FieldVisitor& v) {
    v("fillAmount", fillAmount);
    v("gridIndex", gridIndex);
    v("isOverlayCoin", isOverlayCoin);
}

}  // namespace Velmor::Quenderholt
