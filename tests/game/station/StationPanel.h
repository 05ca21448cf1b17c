#pragma once
// The skeleton of a station panel that the shop and its models need: the hidden panel with its UIStation and
// one slot template (an image and a button) under "Slots".
#include "UI/UIStation.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace Velmor::Quenderholt::station_test {

struct StationPanel {
    engine::GameObject* panel = nullptr;
    UIStation* ui = nullptr;
    engine::GameObject* slot = nullptr;
};

inline StationPanel MakeStationPanel() {
    StationPanel parts;
    parts.panel = engine::CreateUIObject("Station");
    parts.panel->SetActive(false);
    parts.ui = parts.panel->AddComponent<UIStation>();
    engine::GameObject* slots = engine::CreateUIObject("Slots", parts.panel->transform());
    parts.slot = engine::CreateUIObject("Slot", slots->transform());
    parts.slot->AddComponent<engine::Image>();
    parts.slot->AddComponent<engine::Button>();
    parts.ui->slotTemplate = parts.slot;
    return parts;
}

}  // namespace Velmor::Quenderholt::station_test
