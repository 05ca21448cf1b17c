#include "UI/UIStation.h"

#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIStation);

void UIStation::Fields(engine::FieldVisitor& v) { v("backButton", backButton); }

}  // namespace Velmor::Quenderholt
