/*
 * Turns a UTF-8 string into positioned glyph quads and writes them to the UI mesh. Text::Populate
 * asks Layout for the cached result; on a miss the string is decoded, LayoutText measures it,
 * BreakLines splits it into lines, and the lines are aligned in the rectangle. WriteGlyphs applies
 * the colour afterwards, so a colour change needs no new layout. The preferred sizes run
 * LayoutText afresh and leave the cache alone.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Text);

namespace {

struct Line {
    size_t begin, end;  // code point range, trailing spaces excluded
    float width;
};

bool IsSpace(uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Greedy: a line takes code points until the next non-space one would pass maxWidth, then ends at
// its last space. Spaces never trigger a break themselves. The last line is pushed even when
// empty, so "a\n" gives two lines.
std::vector<Line> BreakLines(const std::vector<uint32_t>& text, const std::vector<float>& advances, bool wrap,
                             float maxWidth) {
    std::vector<Line> lines;
    size_t begin = 0;
    float width = 0;           // of [begin, i)
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;    // width of [begin, lastSpace)
    auto trimmedWidth = [&](size_t from, size_t to) {
        float w = 0;
        while (to > from && IsSpace(text[to - 1])) --to;
        for (size_t k = from; k < to; ++k) w += advances[k];
        return std::pair{to, w};
    };
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp == '\n') {
            auto [end, w] = trimmedWidth(begin, i);
            lines.push_back({begin, end, w});
            begin = i + 1;
            width = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        if (IsSpace(cp)) {
            lastSpace = i;
            widthAtSpace = width;
        } else if (wrap && i > begin && width + advances[i] > maxWidth + 0.01f) {
            if (lastSpace != SIZE_MAX && lastSpace >= begin) {
                auto [end, w] = trimmedWidth(begin, lastSpace);
                lines.push_back({begin, end, w});
                begin = lastSpace + 1;
                // Keeps the width of the word part that moves to the new line. With advances of
                // 10, "ab cd" and maxWidth 45, the break comes at d: 40 - (20 + 10) leaves 10 for
                // c.
                width -= widthAtSpace + advances[lastSpace];
            } else {  // a word longer than the line breaks inside
                // No space lies in [begin, i) here, so width needs no trimming. The i > begin test
                // gives the line at least one code point, even when maxWidth is 0.
                lines.push_back({begin, i, width});
                begin = i;
                width = 0;
            }
            lastSpace = SIZE_MAX;
        }
        width += advances[i];
    }
    auto [end, w] = trimmedWidth(begin, text.size());
    lines.push_back({begin, end, w});
    return lines;
}

}  // namespace

TextLayout LayoutText(const std::vector<uint32_t>& text, Font& font, const TextSettings& s, const Rect& rect) {
    TextLayout out;
    // The negated comparison also catches a NaN size.
    if (!(s.fontSize > 0.0f) || text.empty()) return out;
    float scale = font.Scale(s.fontSize);
    std::vector<float> advances(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        advances[i] = font.GetGlyph(text[i]).advance * scale;
        // Kerning goes into the left glyph's advance, set one pass earlier, so line widths and pen
        // positions both include it.
        if (i > 0) advances[i - 1] += font.Kerning(text[i - 1], text[i], s.fontSize);
    }
    bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    std::vector<Line> lines = BreakLines(text, advances, wrap, rect.width);

    float ascent = font.Ascent(s.fontSize), descent = font.Descent(s.fontSize);
    float lineHeight = font.LineHeight(s.fontSize) * s.lineSpacing;
    // The zero case keeps the unsigned count - 1 from wrapping. With ascent 30, descent -10 and
    // lineHeight 48, two lines need 88 and three 136, so Truncate in a height of 100 keeps two.
    auto blockHeight = [&](size_t count) { return count ? ascent - descent + (count - 1) * lineHeight : 0.0f; };
    if (s.verticalOverflow == VerticalWrapMode::Truncate) {
        size_t fits = 0;
        while (fits < lines.size() && blockHeight(fits + 1) <= rect.height + 0.01f) ++fits;
        lines.resize(fits);
    }
    float height = blockHeight(lines.size());
    float maxWidth = 0;
    for (const Line& line : lines) maxWidth = std::max(maxWidth, line.width);
    out.size = {maxWidth, height};

    // Relies on TextAnchor's order, three columns to a row: MiddleRight is 5, so column 2, row 1.
    int column = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    // y points up. In a rectangle from 0 to 100, a block 40 high has its top at 100, 70 or 40.
    float top = row == 0 ? rect.y + rect.height : row == 1 ? rect.center().y + height * 0.5f : rect.y + height;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        out.lineWidths.push_back(line.width);
        float baseline = top - ascent - static_cast<float>(li) * lineHeight;
        float x = column == 0 ? rect.x : column == 1 ? rect.center().x - line.width * 0.5f : rect.x + rect.width - line.width;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = font.GetGlyph(text[i]);
            if (!g.empty) {
                out.quads.push_back({{x + g.quad.x * scale, baseline + g.quad.y * scale, g.quad.width * scale,
                                      g.quad.height * scale},
                                     g.atlas});
            }
            x += advances[i];
        }
    }
    return out;
}

void WriteGlyphs(UIMeshBuilder& builder, const TextLayout& layout, uint32_t color) {
    const GlyphAtlas& atlas = GlyphAtlas::Shared();
    // Quads hold atlas pixels, so they are scaled by the atlas size at the time of writing.
    float invW = 1.0f / atlas.width(), invH = 1.0f / atlas.height();
    Vector4 shape(0, 0, 0, static_cast<float>(QuadShade::Glyph));
    for (const TextLayout::Quad& q : layout.quads) {
        // The atlas keeps a glyph's top row first; the quad's uv runs bottom-up.
        Rect uv{q.atlas.x * invW, (q.atlas.y + q.atlas.height) * invH, q.atlas.width * invW, -q.atlas.height * invH};
        builder.AddQuad(q.position, uv, color, shape);
    }
}

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("text", text);
    v("font", font);
    v.Bounded("fontSize", fontSize, 0.0f, kMaxFontSize);
    v("alignment", alignment);
    v("horizontalOverflow", horizontalOverflow);
    v("verticalOverflow", verticalOverflow);
    v("lineSpacing", lineSpacing);
}

Font* Text::ResolvedFont() const { return font ? font : Font::Default(); }

// The returned reference points into the cache; a later call that misses overwrites it. A change
// of font or settings also misses.
const TextLayout& Text::Layout() {
    Cache& cache = cache_.get();
    Font* f = ResolvedFont();
    TextSettings settings{fontSize, alignment, horizontalOverflow, verticalOverflow, lineSpacing};
    Rect rect = rectTransform() ? rectTransform()->rect() : Rect{};
    if (cache.valid && cache.font == f && cache.rect == rect && cache.settings == settings && cache.text == text)
        return cache.layout;
    cache.text = text;
    cache.font = f;
    cache.settings = settings;
    cache.rect = rect;
    cache.valid = true;
    // Without a font the empty layout is cached too.
    cache.layout = f ? LayoutText(DecodeUtf8(text), *f, settings, rect) : TextLayout{};
    return cache.layout;
}

float Text::preferredWidth() {
    Font* f = ResolvedFont();
    if (!f) return 0.0f;
    // With both modes on Overflow the rectangle only shifts positions, so an empty one will do for
    // measuring.
    TextSettings settings{fontSize, alignment, HorizontalWrapMode::Overflow, VerticalWrapMode::Overflow, lineSpacing};
    return LayoutText(DecodeUtf8(text), *f, settings, {}).size.x;
}

float Text::preferredHeight() {
    Font* f = ResolvedFont();
    if (!f) return 0.0f;
    // Vertical Overflow keeps Truncate from cutting the measured height. Wrapping still follows
    // the rectangle, so its width must be settled first.
    TextSettings settings{fontSize, alignment, horizontalOverflow, VerticalWrapMode::Overflow, lineSpacing};
    Rect rect = rectTransform() ? rectTransform()->rect() : Rect{};
    return LayoutText(DecodeUtf8(text), *f, settings, rect).size.y;
}

void Text::Populate(UIMeshBuilder& builder, float groupAlpha) {
    Color drawn = DrawColor(groupAlpha);
    if (drawn.a <= 0.0f || text.empty()) return;
    const TextLayout& layout = Layout();
    WriteGlyphs(builder, layout, PackColor(drawn));
}

}  // namespace engine
