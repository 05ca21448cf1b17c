#pragma once
// The station panel's widgets and look: the buy button with its price, the slot and page-dot templates the
// shop copies, and the sprites of the slot states and dots. The shop logic (StationManager) reads them.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

class UIStation : public engine::Component {
public:
    engine::Ref<engine::Button> backButton;
    engine::Ref<engine::Button> unlockRandomButton;
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::GameObject> slot;
    engine::Ref<engine::GameObject> slotTemplate;
    engine::Ref<engine::GameObject> dotsContainer;
    engine::Ref<engine::GameObject> dotTemplate;
    engine::Sprite* activeDotSprite = nullptr;
    engine::Sprite* inactiveDotSprite = nullptr;
    engine::Sprite* slotLockedSprite = nullptr;
    engine::Sprite* slotOpenedSprite = nullptr;
    engine::Sprite* slotSelectedSprite = nullptr;
    engine::Color lockedColor{65.0f / 255.0f, 0.0f, 186.0f / 255.0f, 1.0f};
    engine::Ref<engine::GameObject> uiTrainPlaceholder;
    engine::Ref<engine::GameObject> trainZoneTemplate;
    bool animateSlotModels = true;
    float slotStartX = -215.0f;
    float slotFinishX = 26.0f;
    float slotMoveSpeed = 450.0f;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Velmor::Quenderholt
