#pragma once
// The heads-up display shown during play: the level title, the passenger counter and bar, the Play, station,
// settings and developer buttons, the start overlay and the area in which a swipe may start.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

class UIGameplay : public engine::Component {
public:
    // Buttons
    engine::Ref<engine::Button> playButton;
    engine::Ref<engine::Button> stationButton;
    engine::Ref<engine::Button> settingsButton;
    engine::Ref<engine::Button> devButton;
    // UI Elements
    engine::Ref<engine::Image> passengerCountBar;
    engine::Ref<engine::GameObject> UIMain;
    // Level & Economy Displays
    engine::Ref<engine::Text> levelUIText;
    engine::Ref<engine::Text> passengersUIText;
    // Interaction Boundaries: the panel that defines where turning inputs are allowed.
    engine::Ref<engine::RectTransform> safeZoneArea;

    void RefreshLevelText();

    void Fields(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void HandleLevelLoaded(int levelIndex, bool isGoldRail);
    engine::NonCopied<engine::EventToken> levelLoadedToken_;
};

}  // namespace Velmor::Quenderholt
