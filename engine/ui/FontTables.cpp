/*
 * Checks that the offsets, counts and lengths in a TrueType file stay inside it before
 * stb_truetype follows them. ValidateTrueTypeFont runs one FontCheck over the bytes, which stops
 * at the first failure and reports its message. The order of the checks matters: the directory
 * yields the tables, the fixed headers yield the glyph count and the 'loca' format, and 'loca'
 * yields the glyph starts that the outline checks use. U16, S16 and U32 do not test bounds, so
 * each read must come after a Has, Within or length test that covers it.
 */
#include "engine/ui/FontTables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace engine {

namespace {

// Composite glyphs built from composite glyphs: stb_truetype recurses once per level.
constexpr int kMaxComponentDepth = 16;
// Outline points of one glyph, its components expanded: beyond this a glyph is hostile, not a letter.
constexpr uint64_t kMaxGlyphVertices = 1 << 16;

// An offset of 0 means that the table is absent, since the start of the file is taken by a header.
struct Table {
    size_t offset = 0;
    size_t length = 0;
    bool Found() const { return offset != 0; }
};

// Borrows the bytes without copying them, so they must outlive the check.
class FontCheck {
public:
    FontCheck(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Run(std::string& error) {
        // The chain stops at the first failure, which later checks rely on: they use counts and
        // offsets that earlier ones have tested.
        const bool ok = ReadDirectory() && CheckHeadAndMetrics() && CheckCmap() && CheckLoca() && CheckGlyphs() &&
                        CheckKern() && CheckGpos();
        if (!ok) error = error_;
        return ok;
    }

private:
    // --- bounded reads ---------------------------------------------------------------------------------
    bool Has(size_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    // Inside one table: [offset, offset + count) lies within it.
    static bool Within(const Table& t, uint64_t offset, uint64_t count) {
        // The count is compared with the room that is left, because adding it to the offset could
        // wrap around. In a table at 100 with length 50, offset 140 leaves room for 10 bytes.
        return offset >= t.offset && offset <= t.offset + t.length && count <= t.offset + t.length - offset;
    }
    // TrueType numbers are big-endian: the bytes 04 B0 read as 1200.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]); }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2); }
    bool Tag(size_t at, const char* tag) const {
        return Has(at, 4) && std::equal(tag, tag + 4, data_ + at, [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    }
    bool Fail(std::string message) {
        // Returning false lets a check record its message and fail in one statement.
        error_ = std::move(message);
        return false;
    }
    bool Short(const char* table) { return Fail(std::string("table '") + table + "' is cut short or damaged"); }

    // --- directory -------------------------------------------------------------------------------------
    bool IsFontStart(size_t at) const {
        static constexpr uint8_t kTrueType1[4] = {'1', 0, 0, 0}, kOpenType1[4] = {0, 1, 0, 0};
        return Has(at, 4) && (std::equal(kTrueType1, kTrueType1 + 4, data_ + at) ||
                              std::equal(kOpenType1, kOpenType1 + 4, data_ + at) || Tag(at, "typ1") ||
                              Tag(at, "OTTO") || Tag(at, "true"));
    }

    bool FindFontStart(size_t& start) {
        if (IsFontStart(0)) {
            start = 0;
            return true;
        }
        // A collection begins with its own header, and the offset of its first font is at byte 12.
        // That is the font LoadFromMemory opens, by asking for index 0.
        if (!Tag(0, "ttcf")) return Fail("not a TrueType font");
        if (!Has(0, 16) || (U32(4) != 0x00010000 && U32(4) != 0x00020000) || static_cast<int32_t>(U32(8)) < 1)
            return Fail("the font collection header is cut short or damaged");
        // This offset comes straight from the file; ReadDirectory tests it before reading there.
        start = U32(12);
        return true;
    }

    bool ReadDirectory() {
        size_t start = 0;
        if (!FindFontStart(start)) return false;
        if (!Has(start, 12)) return Fail("the table directory runs past the end of the file");
        const uint16_t count = U16(start + 4);
        if (!Has(start + 12, 16ull * count)) return Fail("the table directory runs past the end of the file");
        // Any table beyond the end says the file was cut short, even one that is never read.
        for (uint16_t i = 0; i < count; ++i) {
            // A record takes 16 bytes: tag, checksum, offset at 8 and length at 12. The records
            // follow a header of 12 bytes.
            const size_t record = start + 12 + 16ull * i;
            if (!Has(U32(record + 8), U32(record + 12)))
                return Fail("table '" + std::string(reinterpret_cast<const char*>(data_ + record), 4) +
                            "' runs past the end of the file");
        }
        struct Wanted {
            const char* tag;
            Table* table;
        };
        // Each tag is paired with the member it fills, so that one loop finds them all.
        const std::array<Wanted, 10> wanted = {{{"cmap", &cmap_}, {"head", &head_}, {"hhea", &hhea_}, {"hmtx", &hmtx_},
                                                {"maxp", &maxp_}, {"loca", &loca_}, {"glyf", &glyf_}, {"kern", &kern_},
                                                {"GPOS", &gpos_}, {"CFF ", &cff_}}};
        // Like stb_truetype, the first record of a tag counts.
        for (const Wanted& w : wanted) {
            for (uint16_t i = 0; i < count; ++i) {
                const size_t record = start + 12 + 16ull * i;
                if (!Tag(record, w.tag)) continue;
                w.table->offset = U32(record + 8);
                w.table->length = U32(record + 12);
                break;
            }
        }
        // 'CFF ' is looked up only to explain the refusal better.
        if (!glyf_.Found()) {
            return Fail(cff_.Found() ? "only TrueType outlines are read, not CFF" : "the font has no 'glyf' table");
        }
        for (const Wanted& w : wanted) {
            // Kerning tables are optional and 'CFF ' is not used, so these may be missing.
            if (w.table != &kern_ && w.table != &gpos_ && w.table != &cff_ && !w.table->Found())
                return Fail(std::string("the font has no '") + w.tag + "' table");
        }
        return true;
    }

    // --- fixed headers and metrics ---------------------------------------------------------------------
    bool CheckHeadAndMetrics() {
        if (head_.length < 54) return Short("head");
        const uint16_t unitsPerEm = U16(head_.offset + 18);
        // stb_truetype divides by this value to get its scale, so zero must not pass.
        if (unitsPerEm < 16 || unitsPerEm > 16384) return Fail("the font's units per em are out of range");
        longLoca_ = U16(head_.offset + 50) == 1;
        if (U16(head_.offset + 50) > 1) return Fail("unknown 'loca' format");
        if (maxp_.length < 6) return Short("maxp");
        // This count sizes the arrays for each glyph and bounds the component indices in the
        // checks that follow.
        glyphCount_ = U16(maxp_.offset + 4);
        if (glyphCount_ == 0) return Fail("the font has no glyphs");
        if (hhea_.length < 36) return Short("hhea");
        const uint32_t longMetrics = U16(hhea_.offset + 34);
        // Glyphs beyond the long metrics reuse the advance of the last long one, so there must be
        // at least one.
        if (longMetrics == 0) return Short("hhea");
        // Glyphs below the long-metric count take 4 bytes each, the rest 2.
        const uint64_t needed = 4ull * std::min(longMetrics, glyphCount_) +
                                2ull * (glyphCount_ > longMetrics ? glyphCount_ - longMetrics : 0);
        // With 100 glyphs and 40 long metrics, 40 x 4 + 60 x 2 = 280 bytes are needed.
        if (hmtx_.length < needed) return Short("hmtx");
        return true;
    }

    // --- cmap: the subtable stb_truetype picks ----------------------------------------------------------
    bool CheckCmap() {
        if (cmap_.length < 4) return Short("cmap");
        const uint16_t count = U16(cmap_.offset + 2);
        if (!Within(cmap_, cmap_.offset + 4, 8ull * count)) return Short("cmap");
        uint32_t chosen = 0;  // stb_truetype keeps the last Unicode encoding it finds
        for (uint16_t i = 0; i < count; ++i) {
            const size_t record = cmap_.offset + 4 + 8ull * i;
            const uint16_t platform = U16(record), encoding = U16(record + 2);
            const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            if (unicode) chosen = static_cast<uint32_t>(cmap_.offset) + U32(record + 4);  // 32-bit like stb's sum
        }
        // `chosen` counts from the start of the file, where no subtable can lie, so 0 means that
        // none was found.
        if (chosen == 0) return Fail("the font maps no Unicode characters");
        if (!Within(cmap_, chosen, 4)) return Short("cmap");
        // Each format states its size in its own way, and the header must be inside the table
        // before its count is read. That is why formats 6, 12 and 13 take two Within tests, the
        // shorter one first.
        switch (U16(chosen)) {
            case 0: return Within(cmap_, chosen, std::max<uint16_t>(U16(chosen + 2), 6)) || Short("cmap");
            case 4: return CheckSegmentMap(chosen);
            case 6: return (Within(cmap_, chosen, 10) && Within(cmap_, chosen, 10ull + 2ull * U16(chosen + 8))) || Short("cmap");
            case 12:
            // The count is a full 32-bit number, so the size is worked out in 64 bits to keep it
            // from wrapping.
            case 13: return (Within(cmap_, chosen, 16) && Within(cmap_, chosen, 16ull + 12ull * U32(chosen + 12))) || Short("cmap");
            default: return Fail("unsupported character map format " + std::to_string(U16(chosen)));
        }
    }

    // Format 4: stb_truetype's binary search trusts the search fields, and each range's glyph array offset.
    bool CheckSegmentMap(size_t at) {
        if (!Within(cmap_, at, 14)) return Short("cmap");
        // The file stores these fields as byte counts of 2-byte entries, so halving them gives
        // entries.
        const uint32_t segments = U16(at + 6) >> 1, searchRange = U16(at + 8) >> 1, rangeShift = U16(at + 12) >> 1;
        // The search ends at most this many entries in, whatever the fields say.
        const uint32_t lastEntry = rangeShift + std::max<uint32_t>(searchRange, 1) - 1;
        // With 39 segments the usual fields halve to a search range of 32 and a range shift of 7,
        // so the last entry is 7 + 32 - 1 = 38, just inside. The size covers 16 fixed bytes and
        // four arrays of 2 bytes per segment.
        if (segments == 0 || lastEntry >= segments || !Within(cmap_, at, 16ull + 8ull * segments)) return Short("cmap");
        for (uint32_t k = 0; k < segments; ++k) {
            const uint16_t end = U16(at + 14 + 2 * k), start = U16(at + 16 + 2 * segments + 2 * k);
            // The end codes, 2 bytes of padding, the start codes and the deltas come first, which
            // puts the range offsets at 16 + 6 * segments.
            const size_t rangeOffsetAt = at + 16 + 6 * segments + 2 * k;
            const uint16_t rangeOffset = U16(rangeOffsetAt);
            // An offset of 0 means that the glyph comes from the delta alone, and a range with its
            // start after its end holds no characters; no glyph array is read for either.
            if (rangeOffset == 0 || start > end) continue;
            // The offset counts from its own position in the file. A range from 65 to 90 needs 2 x
            // 25 + 2 = 52 bytes, one entry for each of its 26 characters.
            if (!Within(cmap_, rangeOffsetAt + rangeOffset, 2ull * (end - start) + 2)) return Short("cmap");
        }
        return true;
    }

    // --- loca and glyf ---------------------------------------------------------------------------------
    bool CheckLoca() {
        // There is one entry more than there are glyphs, because a glyph ends where the next one
        // starts.
        if (loca_.length < (glyphCount_ + 1ull) * (longLoca_ ? 4 : 2)) return Short("loca");
        glyphStarts_.resize(glyphCount_ + 1);
        for (uint32_t g = 0; g <= glyphCount_; ++g) {
            const size_t entry = loca_.offset + g * (longLoca_ ? 4ull : 2ull);
            // Short entries hold half the offset, so 150 means byte 300.
            glyphStarts_[g] = longLoca_ ? U32(entry) : 2ull * U16(entry);
            // Starts that never go down and never pass the end of 'glyf' keep each glyph's length
            // from being negative and its bytes inside the table.
            if (glyphStarts_[g] > glyf_.length || (g > 0 && glyphStarts_[g] < glyphStarts_[g - 1])) return Short("loca");
        }
        return true;
    }

    bool CheckGlyphs() {
        state_.assign(glyphCount_, State::Unchecked);
        vertices_.assign(glyphCount_, 0);
        heights_.assign(glyphCount_, 0);
        for (uint32_t g = 0; g < glyphCount_; ++g) {
            // Each glyph is checked as if drawn by itself, at depth 0; those already reached as
            // components return at once.
            if (!CheckGlyph(g, 0)) return Fail("glyph " + std::to_string(g) + " is cut short or damaged");
        }
        return true;
    }

    // Checking marks the glyphs on the current path of components, so meeting one again means that
    // a glyph contains itself.
    enum class State : uint8_t { Unchecked, Checking, Good };

    // `depth`: how far below the glyph being checked this one is used, which bounds this recursion too.
    bool CheckGlyph(uint32_t g, int depth) {
        // A glyph that passed at one depth can still be too deep at another: with 3 levels below
        // it, it is refused at depth 14, since 14 + 3 exceeds 16.
        if (state_[g] == State::Good) return depth + heights_[g] <= kMaxComponentDepth;
        if (state_[g] == State::Checking || depth > kMaxComponentDepth) return false;  // a cycle, or too deep
        state_[g] = State::Checking;
        const size_t start = glyf_.offset + glyphStarts_[g], length = glyphStarts_[g + 1] - glyphStarts_[g];
        bool ok = true;
        if (length > 0) {
            // The contour count opens a header of 10 bytes. A negative count means a composite
            // glyph; zero contours, like a glyph of length 0, passes with nothing more to read.
            const int16_t contours = length >= 10 ? S16(start) : 0;
            if (length < 10) ok = false;
            else if (contours > 0) ok = CheckSimpleGlyph(g, start, length, contours);
            else if (contours < 0) ok = CheckCompositeGlyph(g, start, length, depth);
        }
        state_[g] = ok ? State::Good : State::Unchecked;
        return ok;
    }

    // Mirrors stb_truetype's reading of a simple outline: every byte it takes must lie inside the glyph.
    bool CheckSimpleGlyph(uint32_t g, size_t start, size_t length, int contours) {
        const size_t ends = start + 10;
        if (10ull + 2ull * contours + 2 > length) return false;
        // Each contour gives the index of its last point, so the last of these plus one is the
        // number of points.
        const uint32_t points = 1u + U16(ends + 2 * (contours - 1));
        size_t at = ends + 2ull * contours;
        // The instruction length can carry `at` beyond the glyph; the limit test in the loop below
        // catches that before the first flag is read.
        at += 2 + U16(at);  // instructions
        const size_t limit = start + length;
        std::vector<uint8_t> flags(points);
        uint8_t flag = 0, repeat = 0;
        for (uint32_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                if (at >= limit) return false;
                flag = data_[at++];
                // Bit 8 says that the next byte holds the number of further points with the same
                // flag, so a repeat of 3 covers four points.
                if (flag & 8) {
                    if (at >= limit) return false;
                    repeat = data_[at++];
                }
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        // Only the sizes of the coordinates matter here. An x takes one byte with bit 2, none with
        // bit 16 alone and two otherwise, so flags 2, 0 and 16 add 1 + 2 + 0 = 3 bytes. The next
        // line does the same for y with bits 4 and 32.
        for (uint8_t f : flags) at += (f & 2) ? 1 : (f & 16) ? 0 : 2;
        for (uint8_t f : flags) at += (f & 4) ? 1 : (f & 32) ? 0 : 2;
        if (at > limit) return false;
        // A contour that starts off the curve looks at its next point: there must be one.
        uint32_t nextStart = 0;
        int contour = 0;
        for (uint32_t i = 0; i < points; ++i) {
            // Only the points that start a contour are looked at. With contours ending at points 3
            // and 7, the starts are 0 and 4, and the next would be 8, past the last point.
            if (i != nextStart) continue;
            if (!(flags[i] & 1)) {
                if (i + 1 >= points) return false;
                // Bit 1 marks a point on the curve. When the second point is on it, stb_truetype
                // starts there and steps past it, so this loop does too.
                if (flags[i + 1] & 1) ++i;
            }
            // Without this test, more starts than contours would read end points beyond their
            // array.
            if (contour >= contours) return false;
            nextStart = 1u + U16(ends + 2 * contour++);
        }
        // stb_truetype sets aside this many vertices: the points plus two for each contour.
        vertices_[g] = points + 2ull * contours;
        return vertices_[g] <= kMaxGlyphVertices;
    }

    bool CheckCompositeGlyph(uint32_t g, size_t start, size_t length, int depth) {
        size_t at = start + 10;
        const size_t limit = start + length;
        uint64_t total = 0;
        for (bool more = true; more;) {
            if (at + 4 > limit) return false;
            const uint16_t flags = U16(at), component = U16(at + 2);
            at += 4;
            if (!(flags & 2)) return false;  // components placed by matching points: stb_truetype cannot
            // Bit 1 makes the two placement values 2 bytes each instead of 1. After them comes at
            // most one transform: a single scale (2 bytes), separate x and y scales (4) or a 2 x 2
            // matrix (8).
            at += (flags & 1) ? 4 : 2;
            if (flags & 8) at += 2;
            else if (flags & 64) at += 4;
            else if (flags & 128) at += 8;
            if (at > limit) return false;
            if (component < glyphCount_) {  // stb_truetype draws nothing for a glyph beyond the count
                // The component must be checked first, because its height and vertex total are
                // used right after.
                if (!CheckGlyph(component, depth + 1)) return false;
                heights_[g] = std::max(heights_[g], heights_[component] + 1);
                // A component counts each time it is used, as it is drawn each time. Glyphs that
                // each use the one below twice double the total at every level, which the depth
                // limit alone would let grow to 65536 times the innermost outline.
                total += vertices_[component];
                if (total > kMaxGlyphVertices) return false;
            }
            // Bit 32 says that another component follows.
            more = flags & 32;
        }
        vertices_[g] = total;
        return true;
    }

    // --- kerning ---------------------------------------------------------------------------------------
    bool CheckKern() {
        if (!kern_.Found()) return true;
        const size_t k = kern_.offset;
        if (!Within(kern_, k, 4)) return Short("kern");
        // No subtables, or below a first one that is not plain horizontal kerning, means that
        // stb_truetype reads no further, so the rest is not checked.
        if (U16(k + 2) < 1) return true;
        if (!Within(kern_, k, 10)) return Short("kern");
        if (U16(k + 8) != 1) return true;
        // The pair count at 10 must be inside before it is read. The headers take 18 bytes and
        // each pair 6, so 500 pairs need 3018 bytes.
        if (!Within(kern_, k, 12) || !Within(kern_, k, 18ull + 6ull * U16(k + 10))) return Short("kern");
        return true;
    }

    bool CheckGpos() {
        if (!gpos_.Found()) return true;
        const size_t base = gpos_.offset;
        if (!Within(gpos_, base, 10)) return Short("GPOS");
        if (U16(base) != 1 || U16(base + 2) != 0) return true;  // a version stb_truetype ignores
        const size_t list = base + U16(base + 8);
        if (!Within(gpos_, list, 2) || !Within(gpos_, list, 2ull + 2ull * U16(list))) return Short("GPOS");
        for (uint16_t i = 0; i < U16(list); ++i) {
            // Offsets are nested: a lookup's counts from the lookup list, and a subtable's counts
            // from its lookup.
            const size_t lookup = list + U16(list + 2 + 2 * i);
            if (!Within(gpos_, lookup, 6)) return Short("GPOS");
            if (U16(lookup) != 2) continue;  // only pair adjustments are read
            const uint16_t subtables = U16(lookup + 4);
            if (!Within(gpos_, lookup + 6, 2ull * subtables)) return Short("GPOS");
            for (uint16_t s = 0; s < subtables; ++s) {
                if (!CheckPairSubtable(lookup + U16(lookup + 6 + 2 * s))) return Short("GPOS");
            }
        }
        return true;
    }

    // The highest index the coverage table can give, -1 when it gives none.
    bool CoverageReach(size_t at, int64_t& highest) const {
        highest = -1;
        if (!Within(gpos_, at, 2)) return false;
        const uint16_t format = U16(at);
        if (format != 1 && format != 2) return true;  // stb_truetype skips the subtable
        if (!Within(gpos_, at, 4)) return false;
        const uint16_t count = U16(at + 2);
        if (format == 1) {
            // A list of `count` glyphs gives the indices 0 to count - 1, so an empty one leaves
            // -1.
            highest = static_cast<int64_t>(count) - 1;
            return Within(gpos_, at + 4, 2ull * count);
        }
        if (!Within(gpos_, at + 4, 6ull * count)) return false;
        for (uint16_t r = 0; r < count; ++r) {
            const size_t range = at + 4 + 6ull * r;
            // A range holds its first glyph, its last glyph and the index of the first. Glyphs 10
            // to 14 starting at index 5 reach 5 + 14 - 10 = 9; a reversed range matches no glyph.
            if (U16(range) <= U16(range + 2))
                highest = std::max<int64_t>(highest, int64_t(U16(range + 4)) + U16(range + 2) - U16(range));
        }
        return true;
    }

    bool ClassDefFits(size_t at) const {
        if (!Within(gpos_, at, 2)) return false;
        switch (U16(at)) {
            // Format 1 has 6 bytes of header and a class of 2 bytes per glyph; format 2 has 4
            // bytes and then ranges of 6 bytes each.
            case 1: return Within(gpos_, at, 6) && Within(gpos_, at + 6, 2ull * U16(at + 4));
            case 2: return Within(gpos_, at, 4) && Within(gpos_, at + 4, 6ull * U16(at + 2));
            default: return true;  // read as no class
        }
    }

    bool CheckPairSubtable(size_t table) const {
        if (!Within(gpos_, table, 4)) return false;
        int64_t highest = -1;
        if (!CoverageReach(table + U16(table + 2), highest)) return false;
        // No glyph can be covered, so nothing beyond the coverage table is looked up.
        if (highest < 0) return true;
        const uint16_t format = U16(table);
        if (format != 1 && format != 2) return true;
        if (!Within(gpos_, table, 8)) return false;
        // The one accepted combination is an advance for the first glyph and nothing for the
        // second, so each value is 2 bytes, which the sizes below build on.
        if (U16(table + 4) != 4 || U16(table + 6) != 0) return true;  // value formats stb_truetype does not read
        if (format == 1) {
            // Each pair set's offset and count are read before the index is compared with the set count.
            if (!Within(gpos_, table, 10) || !Within(gpos_, table + 10, 2ull * (highest + 1))) return false;
            const uint16_t sets = U16(table + 8);
            for (int64_t c = 0; c <= highest; ++c) {
                const size_t set = table + U16(table + 10 + 2 * c);
                if (!Within(gpos_, set, 2)) return false;
                // Each pair takes 4 bytes, the second glyph and its adjustment. Sets from the set
                // count on have only their own count read, so their pairs are not checked.
                if (c < sets && !Within(gpos_, set + 2, 4ull * U16(set))) return false;
            }
            return true;
        }
        if (!Within(gpos_, table, 16)) return false;
        // The values form a grid of first classes by second classes, 2 bytes each: 10 x 20 classes
        // take 400 bytes. The 64-bit factor comes first, so the product cannot overflow.
        return ClassDefFits(table + U16(table + 8)) && ClassDefFits(table + U16(table + 10)) &&
               Within(gpos_, table + 16, 2ull * U16(table + 12) * U16(table + 14));
    }

    const uint8_t* data_;
    size_t size_;
    std::string error_;
    Table cmap_, head_, hhea_, hmtx_, maxp_, loca_, glyf_, kern_, gpos_, cff_;
    bool longLoca_ = false;
    uint32_t glyphCount_ = 0;
    std::vector<uint64_t> glyphStarts_;  // offsets into glyf, glyphCount_ + 1 of them
    std::vector<State> state_;
    // Vertices of each checked glyph with its components expanded; composites add these up.
    std::vector<uint64_t> vertices_;
    std::vector<int> heights_;  // levels of components below each glyph
};

}  // namespace

bool ValidateTrueTypeFont(const uint8_t* data, size_t size, std::string& error) {
    // The message is written only on failure; after a success `error` keeps whatever the caller
    // had in it.
    if (!data || size == 0) {
        error = "the font file is empty";
        return false;
    }
    return FontCheck(data, size).Run(error);
}

}  // namespace engine
