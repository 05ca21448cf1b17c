// Font files cut short or damaged: refused before the TrueType reader follows an offset out of the file,
// with an error naming the file, while text keeps the default font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontTables.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

const std::filesystem::path kDefaultFontFile = std::filesystem::path(QH_GENERATED_ASSETS_DIR) / "fonts" / "DejaVuSans.ttf";

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Get(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d.at(at + static_cast<size_t>(i));
    return v;
}
void Put(std::vector<uint8_t>& d, size_t at, int bytes, uint32_t v) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) d.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v);
}

// The offset of a table from the file's directory.
size_t TableOffset(const std::vector<uint8_t>& d, const char* tag) {
    for (uint32_t i = 0; i < Get(d, 4, 2); ++i) {
        if (std::memcmp(&d.at(12 + 16 * i), tag, 4) == 0) return Get(d, 12 + 16 * i + 8, 4);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// Where glyph `g`'s outline starts in the file and how long it is.
std::pair<size_t, size_t> GlyphSpan(const std::vector<uint8_t>& d, uint32_t g) {
    const bool longLoca = Get(d, TableOffset(d, "head") + 50, 2) == 1;
    const size_t loca = TableOffset(d, "loca"), glyf = TableOffset(d, "glyf");
    auto start = [&](uint32_t i) { return longLoca ? Get(d, loca + 4 * i, 4) : 2 * Get(d, loca + 2 * i, 2); };
    return {glyf + start(g), start(g + 1) - start(g)};
}

// The first glyph at or after `from` with a simple outline of at least `bytes` bytes.
uint32_t GlyphWithOutline(const std::vector<uint8_t>& d, uint32_t from, size_t bytes) {
    uint32_t g = from;
    while (GlyphSpan(d, g).second < bytes || static_cast<int16_t>(Get(d, GlyphSpan(d, g).first, 2)) <= 0) ++g;
    return g;
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = ReadBytes(kDefaultFontFile);
        ASSERT_GT(font_.size(), 100000u) << "the build copies DejaVu Sans into the generated assets";
    }

    // Expects the bytes to be refused with one error naming the file.
    void ExpectRefused(std::vector<uint8_t> bytes, const std::string& what) {
        SCOPED_TRACE(what);
        LogCapture log;
        Font font;
        EXPECT_FALSE(font.LoadFromMemory(std::move(bytes), "fonts/Damaged.ttf"));
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("fonts/Damaged.ttf")) << log.Lines()[0].text;
        EXPECT_EQ(font.GetGlyph('A').advance, 0.0f) << "a refused font draws nothing";
    }

    std::vector<uint8_t> font_;
};

TEST_F(FontFiles, TheShippedFontsPassTheCheck) {
    std::string error;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
        const auto path = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
        if (!std::filesystem::exists(path)) continue;
        const auto bytes = ReadBytes(path);
        EXPECT_TRUE(ValidateTrueTypeFont(bytes.data(), bytes.size(), error)) << name << ": " << error;
    }
    EXPECT_TRUE(ValidateTrueTypeFont(font_.data(), font_.size(), error)) << error;
}

TEST_F(FontFiles, AFileCutShortAnywhereIsRefused) {
    for (size_t cut : {size_t(0), size_t(4), size_t(11), size_t(12), size_t(100), size_t(1000)})
        ExpectRefused({font_.begin(), font_.begin() + static_cast<long>(cut)}, "cut at " + std::to_string(cut));
    for (int k = 1; k < 64; ++k) {
        const size_t cut = font_.size() * static_cast<size_t>(k) / 64;
        ExpectRefused({font_.begin(), font_.begin() + static_cast<long>(cut)}, "cut at " + std::to_string(cut));
    }
}

TEST_F(FontFiles, OffsetsPointingOutOfTheirTablesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"a table's length runs past the file",
         [](auto& d) { Put(d, 12 + 12, 4, static_cast<uint32_t>(d.size())); }},
        {"the character map's subtables lie beyond it",
         [](auto& d) {
             const size_t cmap = TableOffset(d, "cmap");
             for (uint32_t i = 0; i < Get(d, cmap + 2, 2); ++i) Put(d, cmap + 4 + 8 * i + 4, 4, 0x7FFFFFF0u);
         }},
        {"a glyph starts past the glyph table",
         [](auto& d) {
             const bool longLoca = Get(d, TableOffset(d, "head") + 50, 2) == 1;
             const size_t loca = TableOffset(d, "loca");
             if (longLoca) Put(d, loca + 4 * 40, 4, 0x00FFFFFF);
             else Put(d, loca + 2 * 40, 2, 0xFFFF);
         }},
        {"a glyph claims more points than its bytes hold",
         [](auto& d) {
             const size_t at = GlyphSpan(d, GlyphWithOutline(d, 36, 40)).first;
             const uint32_t contours = Get(d, at, 2);
             Put(d, at + 10 + 2 * (contours - 1), 2, 0xFFF0);  // the last contour ends at point 65520
         }},
        {"a composite glyph made of itself",
         [](auto& d) {
             const uint32_t g = GlyphWithOutline(d, 36, 16);
             const size_t at = GlyphSpan(d, g).first;
             Put(d, at, 2, 0xFFFF);           // one contour less than none: a composite
             Put(d, at + 10, 2, 0x0002);      // byte offsets, no more components
             Put(d, at + 12, 2, g);           // the component is the glyph itself
         }},
        {"zero units per em", [](auto& d) { Put(d, TableOffset(d, "head") + 18, 2, 0); }},
        {"no horizontal metrics", [](auto& d) { Put(d, TableOffset(d, "hhea") + 34, 2, 0); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = font_;
        c.damage(damaged);
        ExpectRefused(std::move(damaged), c.what);
    }
}

TEST_F(FontFiles, ADamagedFontFileIsOneErrorAndTextKeepsTheDefaultFont) {
    const auto dir = std::filesystem::temp_directory_path() / ("qh-fonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts" / "Broken.ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(font_.data()), static_cast<std::streamsize>(font_.size() / 3));
    std::filesystem::copy_file(kDefaultFontFile, dir / "fonts" / "Good.ttf");
    LogCapture log;
    EXPECT_EQ(AssetDatabase::LoadDirectory(dir), 1);
    EXPECT_TRUE(log.Contains("fonts/Broken.ttf"));
    EXPECT_EQ(AssetDatabase::Load<Font>("Broken"), nullptr);
    EXPECT_NE(AssetDatabase::Load<Font>("Good"), nullptr) << "the other fonts still load";
    Text text;
    EXPECT_EQ(text.ResolvedFont(), Font::Default());
    EXPECT_NE(Font::Default(), nullptr);
    AssetDatabase::Clear();
    std::filesystem::remove_all(dir);
}

// A font that passes the table checks can still declare an outline so large that drawing it would stall the
// game (found by fuzzing): such a glyph stays blank with one warning, and its neighbours still draw.
TEST_F(FontFiles, AGlyphTooLargeToDrawStaysBlank) {
    Font font;
    ASSERT_TRUE(font.LoadFromMemory(ReadBytes(std::filesystem::path(QH_TEST_FIXTURES_DIR) / "fonts" / "HugeGlyph.ttf"),
                                    "HugeGlyph.ttf"));
    LogCapture log;
    int blank = 0;
    for (uint32_t codepoint : DecodeUtf8("Level 10 \xE2\x80\x94 AVWay g\xC3\xA9\xEF\xBF\xBD"))
        blank += font.GetGlyph(codepoint).empty ? 1 : 0;
    EXPECT_GT(blank, 0);
    EXPECT_TRUE(log.Contains("too large to draw"));
}

}  // namespace
