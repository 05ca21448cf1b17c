#pragma once
// Text: a UTF-8 label laid out in its rectangle, with alignment, wrapping and line spacing.
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextSettings {
    float fontSize = 36;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1.0f;
    bool operator==(const TextSettings&) const = default;
};

struct TextLayout {
    struct Quad {
        Rect position;  // local to the rectangle's space
        Rect atlas;     // pixels in the glyph atlas
    };
    std::vector<Quad> quads;
    std::vector<float> lineWidths;
    Vector2 size{0.0f};  // of the text block, before alignment
};

// Lays out text in `rect` (local space); wraps at spaces, or inside a word longer than a line.
TextLayout LayoutText(const std::vector<uint32_t>& codepoints, Font& font, const TextSettings& settings,
                      const Rect& rect);

// Writes the glyph quads of a layout (local space) in one colour.
void WriteGlyphs(UIMeshBuilder& builder, const TextLayout& layout, uint32_t color);

class Text : public Graphic {
public:
    // The largest font size data may ask for (shipped texts use 30 to 220); 0 or less draws nothing.
    static constexpr float kMaxFontSize = 1000.0f;
    std::string text;
    Font* font = nullptr;  // null: the default font
    float fontSize = 36;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1.0f;

    void Fields(FieldVisitor& v) override;
    void Populate(UIMeshBuilder& builder, float groupAlpha) override;

    // The size the text needs, unwrapped (width) and wrapped to the rectangle's width (height).
    float preferredWidth();
    float preferredHeight();
    // The layout for the current text and rectangle (cached until either changes).
    const TextLayout& Layout();
    Font* ResolvedFont() const;

private:
    struct Cache {
        std::string text;
        const Font* font = nullptr;
        TextSettings settings;
        Rect rect;
        bool valid = false;
        TextLayout layout;
    };
    NonCopied<Cache> cache_;
};

}  // namespace engine
