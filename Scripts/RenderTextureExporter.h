#pragma once
// A tool component that saves what a render texture holds as a PNG file. Run by hand (nothing in the game
// calls it).
#include <string>

#include "engine/core/Component.h"

namespace engine {
class RenderTexture;
}

class RenderTextureExporter : public engine::Component {
public:
    engine::RenderTexture* targetRenderTexture = nullptr;
    // Relative to the app's data folder (where the saved progress lives, --data-dir), or absolute. Never the
    // asset folder: the next start would load the picture as an asset.
    std::string fileName = "RenderOutput.png";

    void Fields(engine::FieldVisitor& v) override;

    void ExportToPNG();
};
