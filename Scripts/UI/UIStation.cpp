/*
 * Hands the panel's widgets, sprites and slot-animation values to a field visitor under string
 * names.
 */
#include "UI/UIStation.h"

#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(UIStation);

// The list is kept by hand: a field added to the class stays out of the visitor until it gets a
// line here, and changing a string changes the name the visitor sees.
void UIStation::Fields(engine::FieldVisitor& v) {
    v("backButton", backButton);
    v("unlockRandomButton", unlockRandomButton);
    v("priceText", priceText);
    v("slot", slot);
    v("slotTemplate", slotTemplate);
    v("dotsContainer", dotsContainer);
    v("dotTemplate", dotTemplate);
    v("activeDotSprite", activeDotSprite);
    v("inactiveDotSprite", inactiveDotSprite);
    v("slotLockedSprite", slotLockedSprite);
    v("slotOpenedSprite", slotOpenedSprite);
    v("slotSelectedSprite", slotSelectedSprite);
    v("lockedColor", lockedColor);
    v("uiTrainPlaceholder", uiTrainPlaceholder);
    v("trainZoneTemplate", trainZoneTemplate);
    v("animateSlotModels", animateSlotModels);
    v("slotStartX", slotStartX);
    v("slotFinishX", slotFinishX);
    v("slotMoveSpeed", slotMoveSpeed);
}

}  // namespace Velmor::Quenderholt
