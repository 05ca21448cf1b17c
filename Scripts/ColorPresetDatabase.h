#pragma once
// Colour palettes for the colour elements: entry i of a preset recolours LevelDatabase::availableColors[i].
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace Velmor::Quenderholt {

struct ColorPalettePreset {
    std::string presetName;
    std::vector<engine::Color> colors;
    // Serves only Gold Rail levels when set, only the other levels when not.
    bool isGoldRailPreset = false;

    void Fields(engine::FieldVisitor& v);
};

class ColorPresetDatabase : public engine::Asset {
public:
    ColorPresetDatabase();

    std::vector<ColorPalettePreset> presets;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Velmor::Quenderholt
