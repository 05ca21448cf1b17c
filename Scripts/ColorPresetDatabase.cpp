/*
 * Registers the palette asset type and lists the named fields a visitor sees, with each preset
 * describing its own entries through its own Fields.
 */
#include "ColorPresetDatabase.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(ColorPresetDatabase);

void ColorPalettePreset::Fields(engine::FieldVisitor& v) {
    v("presetName", presetName);
    v("colors", colors);
    v("isGoldRailPreset", isGoldRailPreset);
}

ColorPresetDatabase::ColorPresetDatabase() { SetName("ColorPresetDatabase"); }

void ColorPresetDatabase::Fields(engine::FieldVisitor& v) { v("presets", presets); }

}  // namespace Velmor::Quenderholt
