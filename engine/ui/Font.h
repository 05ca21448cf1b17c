#pragma once
// Font: a TrueType font (stb_truetype) whose glyphs are rendered on demand as signed-distance fields into
// one atlas shared by every font, so text of any size stays sharp and all text batches together.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct Glyph {
    float advance = 0;     // at the atlas size, pixels
    Rect quad;             // relative to the pen on the baseline, y up, at the atlas size
    Rect atlas;            // in the atlas, pixels (the atlas may grow, so not normalised)
    bool empty = true;     // a space: advances but draws nothing
};

// One 8-bit atlas of signed-distance glyphs.
class GlyphAtlas {
public:
    static constexpr int kGlyphPixelHeight = 40;  // glyphs are rendered at this size, then scaled
    static constexpr int kPadding = 5;            // distance field spread around each glyph, pixels

    static GlyphAtlas& Shared();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Changes whenever pixels change.
    uint32_t version() const { return version_; }
    // Places a w x h bitmap; returns its rectangle in pixels. Grows the atlas when it is full.
    Rect Place(const uint8_t* bitmap, int w, int h);

private:
    GlyphAtlas();
    void Grow();
    int width_ = 1024, height_ = 512;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool fullReported_ = false;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
};

class Font : public Asset {
public:
    Font();
    ~Font() override;

    // DejaVu Sans, loaded from the build's generated assets on first use; null (and one error) when missing.
    static Font* Default();
    // Reads a .ttf file; logs an error naming the file and returns null when it cannot.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file);
    bool LoadFromMemory(std::vector<uint8_t> data, const std::string& nameForMessages);

    // Metrics for a font size (pixels per em line, the ascent-to-descent height).
    float Scale(float size) const;     // size to atlas scale
    float Ascent(float size) const;
    float Descent(float size) const;   // negative
    float LineHeight(float size) const;
    float Kerning(uint32_t left, uint32_t right, float size) const;
    // The glyph for a code point, rendered into the atlas the first time.
    const Glyph& GetGlyph(uint32_t codepoint);

private:
    int GlyphIndex(uint32_t codepoint) const;
    bool GlyphIsDrawable(int index) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    // Kerning of code point pairs (left << 32 | right) in font units, looked up in the font once.
    mutable std::unordered_map<uint64_t, int> kerning_;
};

// Decodes UTF-8; invalid bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace engine
