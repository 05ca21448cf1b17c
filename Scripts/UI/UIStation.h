#pragma once
// The station panel: where coins buy and equip train skins. For now only its frame and back button; the
// shop itself fills it.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

namespace Velmor::Quenderholt {

class UIStation : public engine::Component {
public:
    engine::Ref<engine::Button> backButton;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Velmor::Quenderholt
