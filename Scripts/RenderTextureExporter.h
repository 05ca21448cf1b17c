#pragma once
// A tool component that saves what a render texture holds as a PNG file. Run by hand (nothing in the game
// calls it).
#include <filesystem>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class RenderTexture;
}

class RenderTextureExporter : public engine::Component {
public:
    engine::RenderTexture* targetRenderTexture = nullptr;
    std::string fileName = "RenderOutput.png";  // relative to the data folder, or absolute

    void Fields(engine::FieldVisitor& v) override;

    void ExportToPNG();

    // Where relative file names are written: the game's asset folder unless set.
    static std::filesystem::path DataFolder();
    static void SetDataFolder(std::filesystem::path folder);
};
