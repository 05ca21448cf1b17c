// A TrueType font: read, then asked for metrics, kerning and the glyphs of a line of game text, which are
// rendered into the shared atlas.
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "engine/ui/Font.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Font font;
    if (!font.LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz.ttf")) return 0;
    (void)font.Ascent(32);
    (void)font.Descent(32);
    (void)font.LineHeight(32);
    const std::vector<uint32_t> text = engine::DecodeUtf8("Level 10 \xE2\x80\x94 AVWay g\xC3\xA9\xEF\xBF\xBD");
    for (size_t i = 0; i < text.size(); ++i) {
        (void)font.GetGlyph(text[i]);
        if (i > 0) (void)font.Kerning(text[i - 1], text[i], 32);
    }
    return 0;
}
