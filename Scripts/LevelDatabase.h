#pragma once
// The catalogue: every level in play order (a level index is a position in allLevels), the element lists
// by category and the colour palettes.
#include <vector>

#include "ColorPresetDatabase.h"
#include "LevelData.h"
#include "LevelElement.h"
#include "engine/core/Asset.h"
#include "engine/render/Texture.h"

namespace Velmor::Quenderholt {

class LevelDatabase : public engine::Asset {
public:
    LevelDatabase();

    // Levels
    std::vector<LevelData*> allLevels;
    // Field Elements
    std::vector<LevelElement*> availableEnvironment;
    std::vector<LevelElement*> availableTrains;
    std::vector<LevelElement*> availableRails;
    std::vector<LevelElement*> availableSpawners;
    std::vector<LevelElement*> availableColors;
    std::vector<LevelElement*> availableCoins;
    // Editor Settings: authoring thumbnails
    engine::Texture* placeholderEnvironmentTexture = nullptr;
    engine::Texture* placeholderRailTexture = nullptr;
    engine::Texture* placeholderTrainTexture = nullptr;
    engine::Texture* placeholderSpawnerTexture = nullptr;
    engine::Texture* placeholderColorTexture = nullptr;
    engine::Texture* placeholderCoinTexture = nullptr;
    // Game State
    int currentLevelIndex = 0;
    // Color Presets
    ColorPresetDatabase* colorPresetDatabase = nullptr;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Velmor::Quenderholt
