#pragma once
// Textures (RGBA8, loaded from PNG files with stb_image, or made in code) and render targets.
// A .png under an asset root becomes a Texture asset named after the file's stem.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
};

class Texture : public Asset {
public:
    Texture() = default;
    Texture(int width, int height);
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    // Reads a PNG (or any format stb_image knows). False and `error` when it cannot.
    bool LoadFromFile(const std::filesystem::path& file, std::string& error);
    bool LoadFromMemory(const uint8_t* data, size_t size, std::string& error);

    // CPU pixels, RGBA8, row 0 at the bottom (as GL and texture coordinates have it).
    const std::vector<uint8_t>& GetPixels() const { return pixels_; }
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    // Copies `source` of the active render target (the screen when none) into the pixels at (destX, destY).
    void ReadPixels(const RectInt& source, int destX, int destY);
    // Uploads the pixels to the GPU on next use.
    void Apply() { ++version_; }
    // PNG bytes of the pixels (top row first, as image files have it); empty when there are none.
    std::vector<uint8_t> EncodeToPNG() const;

    // The GL texture name, uploading first when needed (a GL context must be current).
    virtual uint32_t GetNativeHandle();

    // Shared defaults, 4x4: white, black, mid grey, and the magenta check drawn for missing textures.
    static Texture* White();
    static Texture* Black();
    static Texture* Grey();
    static Texture* Missing();

protected:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
    uint32_t handle_ = 0;
    uint32_t uploadedVersion_ = 0;
    uint32_t contextGeneration_ = 0;
};

// A texture the GPU draws into, with an optional depth-and-stencil buffer.
//   { "type": "RenderTexture", "name": "StationView", "width": 512, "height": 512, "depth": 24 }
class RenderTexture final : public Texture {
public:
    RenderTexture() = default;
    RenderTexture(int width, int height, int depthBits);
    ~RenderTexture() override;

    int depth = 24;  // 0: no depth or stencil buffer
    void Fields(FieldVisitor& v) override;
    void OnLoaded() override;

    void SetSize(int width, int height);
    // Creates the GPU objects (done on first use too).
    bool Create();
    void Release();
    uint32_t GetNativeHandle() override;
    uint32_t Framebuffer();

    // The target drawing and ReadPixels go to; null is the screen.
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);
    // Pooled targets for short-lived work; give them back with ReleaseTemporary.
    static RenderTexture* GetTemporary(int width, int height, int depthBits = 0);
    static void ReleaseTemporary(RenderTexture* target);
    // Frees the pool (tests, shutdown).
    static void ClearTemporaryPool();

    // Reads the whole target, RGBA8, row 0 at the bottom.
    std::vector<uint8_t> ReadBack();

private:
    void SetupFramebuffer();
    uint32_t framebuffer_ = 0;
    uint32_t depthBuffer_ = 0;
    int createdWidth_ = 0, createdHeight_ = 0;
    uint32_t framebufferGeneration_ = 0;
};

class Graphics {
public:
    // Copies `source` into `destination` (the screen when null) with a full-screen pass.
    static void Blit(Texture* source, RenderTexture* destination);
};

// PNG bytes of RGBA8 pixels (row 0 at the bottom); empty when there are none.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgbaBottomUp);
// Writes RGBA8 pixels (row 0 at the bottom) as a PNG file. False and `error` when it cannot.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgbaBottomUp,
              std::string& error);
// Reads the framebuffer of the current GL context, RGBA8, row 0 at the bottom.
std::vector<uint8_t> ReadFramebuffer(int width, int height);

}  // namespace engine
