#pragma once
// Checks a TrueType file before stb_truetype reads it. stb_truetype trusts every offset and count in the
// file, so a cut-short or damaged font would make it read past the end of the data. Every table and offset
// it follows is checked here against the file's length: the table directory, head, hhea, hmtx, maxp, cmap
// (the subtable it picks), loca and every glyph in glyf (composite glyphs included), kern and GPOS.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// True when stb_truetype can read the font without leaving the data; otherwise false with `error` set.
// Fonts with CFF outlines (no 'glyf' table) are refused: their reader takes no length at all.
bool ValidateTrueTypeFont(const uint8_t* data, size_t size, std::string& error);

}  // namespace engine
