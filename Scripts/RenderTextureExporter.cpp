/*
 * Saves the content of a render texture as a PNG. ExportToPNG blits it into a temporary target,
 * reads that back into a texture in main memory, encodes it and writes the file; a missing target,
 * a missing GL context or a file that cannot be opened is logged and ends the export.
 */
#include "RenderTextureExporter.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Device.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"

using engine::Log;

ENGINE_REGISTER_COMPONENT(RenderTextureExporter);

void RenderTextureExporter::Fields(engine::FieldVisitor& v) {
    v("targetRenderTexture", targetRenderTexture);
    v("fileName", fileName);
}

void RenderTextureExporter::ExportToPNG() {
    if (!targetRenderTexture) {
        Log::Error("[RenderTextureExporter] targetRenderTexture is not assigned; nothing to export.");
        return;
    }
    if (!engine::RenderDevice::HasContext()) {
        Log::Error("[RenderTextureExporter] There is no GL context to read '{}' from.",
                   engine::SafeForLog(targetRenderTexture->Name()));
        return;
    }
    const int width = targetRenderTexture->width();
    const int height = targetRenderTexture->height();

    // The copy that is saved: a plain 8-bit RGBA target with no depth buffer.
    engine::RenderTexture* corrected = engine::RenderTexture::GetTemporary(width, height, 0);
    engine::Graphics::Blit(targetRenderTexture, corrected);
    // The pixels are read from the active target, so the copy is made active for the read. The
    // former target is put back before the copy is released, leaving the render state as it was
    // found.
    engine::RenderTexture* previous = engine::RenderTexture::active();
    engine::RenderTexture::SetActive(corrected);
    engine::Texture image(width, height);
    image.ReadPixels({0, 0, width, height}, 0, 0);
    image.Apply();
    engine::RenderTexture::SetActive(previous);
    engine::RenderTexture::ReleaseTemporary(corrected);

    std::vector<uint8_t> png = image.EncodeToPNG();
    std::filesystem::path path = engine::Device::DataFolder() / fileName;  // an absolute fileName replaces the folder
    // An earlier export of the same name is overwritten. The stream creates no folders, so any in
    // the path must exist.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        Log::Error("[RenderTextureExporter] Could not write {}", engine::SafeForLog(path.string()));
        return;
    }
    Log::Info("[RenderTextureExporter] Saved corrected RenderTexture to: {}", engine::SafeForLog(path.string()));
}
