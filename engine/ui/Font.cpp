/*
 * Loads TrueType fonts, renders their glyphs on demand as distance fields into one shared atlas,
 * and decodes UTF-8 text. Loading keeps the file's bytes in Impl, has ValidateTrueTypeFont check
 * them and only then lets stb_truetype read them. GetGlyph renders a code point once and keeps the
 * result in glyphs_, while its pixels go to GlyphAtlas::Shared(). An empty data vector marks a
 * font that is not loaded; glyph and kerning lookups test for it.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/ui/FontTables.h"

namespace engine {

ENGINE_REGISTER_ASSET(Font);

namespace {
constexpr int kMaxAtlasHeight = 4096;
constexpr int kGlyphGap = 1;

// Initialising this constant is what registers the loader, before any asset is asked for by
// extension; its value is not read.
[[maybe_unused]] const bool kTtfLoaderRegistered = [] {
    AssetDatabase::RegisterFileLoader(".ttf", [](const std::filesystem::path& file, std::string& error) {
        std::unique_ptr<Asset> font = Font::Load(file);
        if (!font) error = "not a readable TrueType font";
        return font;
    });
    return true;
}();
}  // namespace

// --- Atlas -----------------------------------------------------------------------------------------------

GlyphAtlas& GlyphAtlas::Shared() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(width_) * height_, 0) {}

void GlyphAtlas::Grow() {
    // Only the height doubles. The row stride stays the same, so the resize adds rows at the end,
    // and rectangles handed out earlier still name the same pixels.
    height_ *= 2;
    pixels_.resize(static_cast<size_t>(width_) * height_, 0);
    ++version_;
}

Rect GlyphAtlas::Place(const uint8_t* bitmap, int w, int h) {
    // An empty rectangle means that nothing was placed; GetGlyph tests its width.
    if (w <= 0 || h <= 0 || w > width_) return {};
    // Glyphs fill a shelf from left to right. When one does not fit, a new shelf starts below the
    // tallest glyph of the old one: a shelf at 0 with height 50 is followed by one at 51.
    if (shelfX_ + w > width_) {
        shelfY_ += shelfHeight_ + kGlyphGap;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    // One doubling may not be enough, hence the loop. At the height limit the glyph is refused,
    // and the error is logged the first time only.
    while (shelfY_ + h > height_) {
        if (height_ >= kMaxAtlasHeight) {
            if (!fullReported_) Log::Error("The glyph atlas is full; further glyphs are not drawn");
            fullReported_ = true;
            return {};
        }
        Grow();
    }
    // The bitmap's rows are w bytes apart and the atlas's are width_ apart, so each row is copied
    // separately.
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[static_cast<size_t>(shelfY_ + row) * width_ + shelfX_], bitmap + row * w, w);
    Rect placed{static_cast<float>(shelfX_), static_cast<float>(shelfY_), static_cast<float>(w),
                static_cast<float>(h)};
    shelfX_ += w + kGlyphGap;
    shelfHeight_ = std::max(shelfHeight_, h);
    ++version_;
    return placed;
}

// --- Font ------------------------------------------------------------------------------------------------

struct Font::Impl {
    // `info` keeps a pointer to these bytes and stb_truetype reads them at every lookup, so they
    // must stay in place while the font is in use.
    std::vector<uint8_t> data;
    stbtt_fontinfo info{};
    float atlasScale = 0;  // font units to atlas pixels
    std::string nameForMessages;
    int ascent = 0, descent = 0, lineGap = 0;
    // Starting at 1 keeps the metric divisions defined before a font is loaded; the other metrics
    // are 0 then.
    float unitsPerEm = 1;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

bool Font::LoadFromMemory(std::vector<uint8_t> data, const std::string& nameForMessages) {
    impl_->data = std::move(data);
    impl_->nameForMessages = nameForMessages;
    const unsigned char* bytes = impl_->data.data();
    // This must come before any stb_truetype call, because that library does not check its reads
    // against the file's size. A failure clears the data, which marks the font as not loaded.
    if (std::string problem; !ValidateTrueTypeFont(bytes, impl_->data.size(), problem)) {
        Log::Error("{}: not a readable TrueType font: {}", SafeForLog(nameForMessages), problem);
        impl_->data.clear();
        return false;
    }
    int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, bytes, offset)) {
        Log::Error("{}: not a readable TrueType font", SafeForLog(nameForMessages));
        impl_->data.clear();
        return false;
    }
    impl_->atlasScale = stbtt_ScaleForMappingEmToPixels(&impl_->info, GlyphAtlas::kGlyphPixelHeight);
    // Undoes the division inside the scale: for an em of 2048 units the scale is 40 / 2048, and 40
    // divided by it gives 2048 again.
    impl_->unitsPerEm = GlyphAtlas::kGlyphPixelHeight / impl_->atlasScale;
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    // Cached glyphs and kerning belong to the bytes loaded before. Their space in the atlas is not
    // taken back.
    glyphs_.clear();
    kerning_.clear();
    return true;
}

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("{}: font file not found", SafeForLog(file.string()));
        return nullptr;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto font = std::make_unique<Font>();
    if (!font->LoadFromMemory(std::move(data), file.string())) return nullptr;
    font->SetName(file.stem().string());
    font->SetSourcePath(file.string());
    return font;
}

Font* Font::Default() {
    // The initialiser runs once and its result is kept even when it is null, so a missing font is
    // not searched for again at each call.
    static std::unique_ptr<Font> font = [] {
        auto loaded = Load(AssetDatabase::FindInDefaultRoots(std::filesystem::path("fonts") / "DejaVuSans.ttf"));
        if (!loaded) Log::Error("The default font is missing; text is not drawn");
        return loaded;
    }();
    return font.get();
}

float Font::Scale(float size) const { return size / GlyphAtlas::kGlyphPixelHeight; }
float Font::Ascent(float size) const { return impl_->ascent * size / impl_->unitsPerEm; }
float Font::Descent(float size) const { return impl_->descent * size / impl_->unitsPerEm; }
float Font::LineHeight(float size) const {
    // The descent is negative, so subtracting it adds its depth: ascent 1900, descent -500 and no
    // gap make 2400 units, which at size 32 and an em of 2048 is 37.5 pixels.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * size / impl_->unitsPerEm;
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
    if (impl_->data.empty()) return 0.0f;
    // The key is ordered, so "AV" and "VA" have separate entries. The value stays in font units,
    // so one entry serves every size, and a kerning of 0 is remembered too.
    auto [entry, added] = kerning_.try_emplace(static_cast<uint64_t>(left) << 32 | right, 0);
    if (added) entry->second = stbtt_GetGlyphKernAdvance(&impl_->info, GlyphIndex(left), GlyphIndex(right));
    return static_cast<float>(entry->second) * size / impl_->unitsPerEm;
}

// The character map may name glyphs beyond the font's glyph count; their metrics would be read from past the
// end of the metrics table, so they are drawn as the missing-glyph box.
int Font::GlyphIndex(uint32_t codepoint) const {
    const int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
    return index >= 0 && index < impl_->info.numGlyphs ? index : 0;
}

// The distance field costs its box's area times the outline's points: a damaged font can declare a glyph of
// millions of pixels or points, which would stall the game. Real glyphs are a little larger than the em at
// most, with a few hundred points.
bool Font::GlyphIsDrawable(int index) const {
    // Six times the glyph height of 40 allows a box of 240 pixels a side.
    constexpr int kMaxSide = GlyphAtlas::kGlyphPixelHeight * 6;
    constexpr int kMaxPoints = 2048;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, index, impl_->atlasScale, impl_->atlasScale, &x0, &y0, &x1, &y1);
    stbtt_vertex* points = nullptr;
    int count = stbtt_GetGlyphShape(&impl_->info, index, &points);
    stbtt_FreeShape(&impl_->info, points);
    bool drawable = x1 - x0 <= kMaxSide && y1 - y0 <= kMaxSide && count <= kMaxPoints;
    if (!drawable)
        Log::Warning("{}: glyph {} is too large to draw ({} x {} pixels, {} points); it is left blank",
                     SafeForLog(impl_->nameForMessages), index, x1 - x0, y1 - y0, count);
    return drawable;
}

const Glyph& Font::GetGlyph(uint32_t codepoint) {
    auto found = glyphs_.find(codepoint);
    if (found != glyphs_.end()) return found->second;
    // The entry is made before rendering, so each early return below leaves a blank glyph in the
    // cache and the work is not tried again. References into an unordered_map survive later
    // insertions, so a returned glyph stays valid until LoadFromMemory clears the map.
    Glyph& glyph = glyphs_[codepoint];
    if (impl_->data.empty()) return glyph;
    int index = GlyphIndex(codepoint);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &advance, &bearing);
    // The advance is set before the glyph can be turned down, so one left blank still moves the
    // pen.
    glyph.advance = advance * impl_->atlasScale;
    constexpr int kPadding = GlyphAtlas::kPadding;
    if (!GlyphIsDrawable(index)) return glyph;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The outline has the value 128 and each pixel of distance changes it by 128 / 5 = 25.6, so
    // the field falls to 0 at the padding's width outside the glyph.
    unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, impl_->atlasScale, index, kPadding, 128,
                                           128.0f / kPadding, &w, &h, &xoff, &yoff);
    if (!sdf) return glyph;  // blank (a space)
    glyph.atlas = GlyphAtlas::Shared().Place(sdf, w, h);
    // Place has copied the pixels or refused them, so the bitmap is released in both cases.
    stbtt_FreeSDF(sdf, nullptr);
    if (glyph.atlas.width <= 0) return glyph;
    // stb's offsets run down from the baseline; ours run up.
    glyph.quad = {static_cast<float>(xoff), static_cast<float>(-(yoff + h)), static_cast<float>(w),
                  static_cast<float>(h)};
    glyph.empty = false;
    return glyph;
}

// --- UTF-8 -----------------------------------------------------------------------------------------------

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    constexpr uint32_t kReplacement = 0xFFFD;
    std::vector<uint32_t> out;
    // Each code point takes at least one byte, so the output never outgrows this reservation.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the sequence's length; 0 stands for a byte that
        // cannot start one, such as a stray continuation byte.
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        // Only one byte is skipped on an error, so decoding picks up again at the very next one. A
        // text that ends in E2 82, cut from three bytes, gives two replacement characters.
        if (length == 0 || i + length > text.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask strips the length bits from the first byte, and each further byte adds six
        // bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        uint32_t cp = length == 1 ? byte : byte & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = cp << 6 | (next & 0x3F);
        }
        static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Besides broken sequences this refuses code points written longer than needed (C0 80
        // would give 0, below the two-byte minimum of 0x80), surrogates, and values beyond
        // Unicode's range.
        if (!valid || cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

}  // namespace engine
