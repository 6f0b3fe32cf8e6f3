// Grey glyph converter: the font's quarter levels, the table's choices and
// the three conversion geometries (green channel only).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/numeric.h"
#include "textmode/font_8x12.h"
#include "textmode/glyph_converter.h"

namespace {

// Quarter levels (first/second/third/fourth) of the printable characters 32..126.
constexpr int LEVELS[95][4] = {
    {0, 0, 0, 0}, {2, 8, 0, 4}, {4, 4, 0, 0}, {7, 8, 6, 6}, {2, 9, 3, 5}, {2, 3, 2, 4}, {2, 10, 6, 7}, {0, 5, 0, 0},
    {2, 4, 2, 3}, {3, 3, 2, 3}, {5, 5, 2, 2}, {3, 3, 1, 1}, {0, 0, 1, 4}, {2, 2, 0, 0}, {0, 0, 1, 2}, {4, 0, 0, 4},
    {8, 8, 5, 8}, {0, 7, 1, 6}, {5, 5, 2, 6}, {5, 4, 4, 3}, {6, 4, 6, 3}, {2, 9, 4, 3}, {1, 8, 4, 6}, {7, 5, 0, 4},
    {5, 8, 4, 6}, {6, 8, 1, 4}, {1, 2, 1, 2}, {1, 2, 2, 4}, {2, 4, 2, 3}, {2, 2, 2, 2}, {3, 3, 2, 3}, {4, 5, 0, 4},
    {8, 8, 3, 6}, {4, 7, 5, 6}, {6, 8, 5, 6}, {4, 6, 4, 5}, {6, 8, 4, 6}, {4, 8, 3, 6}, {6, 8, 0, 6}, {4, 6, 6, 5},
    {6, 8, 5, 5}, {0, 7, 0, 6}, {7, 0, 4, 6}, {6, 8, 5, 6}, {0, 8, 5, 6}, {8, 10, 5, 5}, {7, 10, 6, 6}, {6, 6, 4, 5},
    {6, 8, 0, 6}, {6, 6, 8, 6}, {6, 8, 5, 6}, {3, 8, 4, 5}, {2, 8, 0, 6}, {6, 6, 4, 6}, {6, 6, 3, 6}, {6, 7, 5, 6},
    {4, 7, 4, 6}, {6, 7, 0, 6}, {5, 7, 4, 6}, {1, 6, 1, 5}, {0, 4, 4, 0}, {6, 1, 5, 1}, {3, 4, 0, 0}, {0, 0, 2, 2},
    {0, 3, 0, 0}, {2, 2, 5, 6}, {2, 8, 5, 6}, {2, 3, 2, 6}, {6, 4, 5, 6}, {2, 3, 3, 7}, {2, 8, 0, 6}, {2, 3, 7, 8},
    {2, 8, 5, 6}, {2, 4, 4, 4}, {5, 1, 7, 4}, {2, 7, 4, 6}, {3, 4, 4, 4}, {2, 4, 5, 7}, {2, 4, 5, 5}, {2, 3, 4, 6},
    {2, 3, 5, 10}, {2, 3, 8, 6}, {3, 3, 1, 7}, {2, 3, 2, 5}, {1, 6, 2, 5}, {2, 2, 5, 6}, {2, 2, 3, 6}, {2, 2, 5, 6},
    {2, 2, 4, 5}, {2, 2, 6, 7}, {2, 3, 2, 6}, {1, 6, 1, 4}, {2, 2, 2, 2}, {2, 5, 0, 5}, {4, 5, 0, 0},
};

// Set bits of rows [row0, row0 + 6) under mask, times 16, / 24.
int level(int code, int row0, uint8_t mask)
{
    // Counts ink over six rows and the four columns picked by the mask, 24 pixels in all, so a
    // 12-row glyph splits into four quarters.
    int bits = 0;
    for (int y = row0; y < row0 + 6; ++y) {
        for (int b = 0; b < 8; ++b) {
            bits += (FONT_8X12[code][y] & mask & (1 << b)) != 0 ? 1 : 0;
        }
    }
    // Scaling before the division keeps the fraction until the end, then rounds down: 7 set pixels
    // give 112 / 24 = 4, and all 24 give 16, one more than the highest level a table index can
    // hold.
    return bits * 16 / 24;
}

// Shares one printable-range converter between the tests, because filling the table is repeated
// work. A test that needs other flags must make its own converter, or it would change the table
// under the others.
GlyphConverter& built()
{
    // Built on the first call and never deleted, so references and table pointers taken from it
    // last until the process ends.
    static GlyphConverter* conv = [] {
        auto* c = new GlyphConverter;
        c->build_table(0xFFFF);
        return c;
    }();
    return *conv;
}

// Packs four levels as base-16 digits in the order top left, top right, bottom left, bottom right:
// 15, 15, 0, 0 gives 0xFF00. Each level must be 0..15, since a larger one would spill into its
// neighbour's digit.
int index_of(int q1, int q2, int q3, int q4) { return q1 * 4096 + q2 * 256 + q3 * 16 + q4; }

Pixel grey(int g) { return make_pixel(0, g, 0); }

// Marks cells that a conversion must not touch. Its high byte is 0xBE while table cells have 7
// there, so it can't be mistaken for a converted cell.
constexpr Cell SENTINEL = 0xBEEF;

}  // namespace

// Ties the expected characters of the later tests to the font itself. If a glyph is edited, its
// code is reported here, which explains changed table choices elsewhere.
TEST(GlyphConverter, FontQuarterLevelsOfPrintables)
{
    for (int code = 32; code <= 126; ++code) {
        SCOPED_TRACE(code);
        const int* want = LEVELS[code - 32];
        // The high four bits of a row are its left half, so the order matches the digits of
        // index_of.
        EXPECT_EQ(level(code, 0, 0xf0), want[0]);
        EXPECT_EQ(level(code, 0, 0x0f), want[1]);
        EXPECT_EQ(level(code, 6, 0xf0), want[2]);
        EXPECT_EQ(level(code, 6, 0x0f), want[3]);
    }
}

TEST(GlyphConverter, SixteenGreyLevels)
{
    // From level 8 up every entry is 48: its quarters are 8/8/5/8, and no printable glyph gets
    // near 15 in all four, so the bright half of the scale collapses onto one character.
    const int want[16] = {32, 58, 61, 41, 108, 67, 81, 35, 48, 48, 48, 48, 48, 48, 48, 48};
    GlyphConverter& conv = built();
    Pixel src[16];
    for (int v = 0; v < 16; ++v) {
        // With the v * 16 checked below, both ends of each 16-wide band are covered: 47 and 32
        // must both give level 2, so rounding to nearest would fail.
        src[v] = grey(v * 16 + 15);  // the top of each band
    }
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert(src, ScreenRect{0, 0, 16, 1}, 16, 0, 0, dst);
    for (int v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(dst[v], 0x0700 + want[v]);
        EXPECT_EQ(conv.cell_for_colour(0, v * 16, 0), 0x0700 + want[v]);
        EXPECT_EQ(conv.table()[index_of(v, v, v, v)], 0x0700 + want[v]);
    }
    // The rectangle's right edge is exclusive, so 16 pixels fill cells 0..15 and no more.
    EXPECT_EQ(dst[16], SENTINEL);
}

TEST(GlyphConverter, UnevenQuarters)
{
    struct Case {
        int q[4];
        int ch;
        const char* what;
    } cases[] = {
        {{15, 15, 15, 15}, 48, "all bright: digit zero"},
        {{0, 0, 0, 15}, 44, "bottom right only: comma"},
        {{15, 15, 0, 0}, 57, "top half: digit nine"},
        {{0, 0, 15, 15}, 103, "bottom half: small g"},
    };
    const Cell* t = built().table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected glyphs follow from LEVELS: the comma is 0/0/1/4, empty above and heaviest
        // at bottom right, while digit nine is 6/8/1/4 and small g is 2/3/7/8.
        EXPECT_EQ(t[index_of(c.q[0], c.q[1], c.q[2], c.q[3])], 0x0700 + c.ch);
    }
}

TEST(GlyphConverter, PrintableTableIsGreyOnBlack)
{
    const Cell* t = built().table();
    for (int i = 0; i < GLYPH_TABLE_SIZE; ++i) {
        // The shift keeps both colour nibbles, so equality with 7 also demands background 0.
        // ASSERT stops at the first bad entry instead of reporting each one in the table.
        ASSERT_EQ(t[i] >> 8, 7) << i;
        ASSERT_GE(t[i] & 0xff, 32) << i;
        ASSERT_LE(t[i] & 0xff, 126) << i;
    }
}

TEST(GlyphConverter, CandidateRangeFlags)
{
    struct Case {
        uint32_t flags;
        // Bit 1 limits the candidates to 32..126 whether or not bit 0 is set; bit 0 alone only
        // drops the codes below 32; with neither, all 256 compete.
        int first, last;
    } cases[] = {{0xFFFF, 32, 126}, {0, 0, 255}, {1, 32, 255}, {2, 32, 126}, {3, 32, 126}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        GlyphConverter conv;
        conv.build_table(c.flags);
        bool seen[256] = {};
        for (int i = 0; i < GLYPH_TABLE_SIZE; ++i) {
            ASSERT_EQ(conv.table()[i] >> 8, 7);
            seen[conv.table()[i] & 0xff] = true;
        }
        // Starting from the opposite extremes lets the first character seen replace both values.
        int lowest = 255, highest = 0;
        for (int ch = 0; ch < 256; ++ch) {
            if (seen[ch]) {
                lowest = std::min(lowest, ch);
                highest = std::max(highest, ch);
            }
        }
        // Only the bounds are checked, as a candidate that is never the best match may be absent
        // from the table.
        EXPECT_GE(lowest, c.first);
        EXPECT_LE(highest, c.last);
        // Each of the full block (ink 16 in every quarter) and the blank cell
        // (0 everywhere) is the exact match for its corner when it is a candidate.
        const bool block_candidate = c.last >= 219;
        EXPECT_EQ(conv.table()[index_of(15, 15, 15, 15)] & 0xff, block_candidate ? 219 : 48);
        // Space has no ink either, so when code 0 is allowed the two tie and the lower code must
        // win.
        EXPECT_EQ(conv.table()[0] & 0xff, c.first == 0 ? 0 : 32);
    }
}

TEST(GlyphConverter, GreenOnly)
{
    GlyphConverter& conv = built();
    // The first three pixels have full red or blue, and one a set top byte, but no green, so all
    // must come out as spaces.
    const Pixel src[4] = {make_pixel(255, 0, 0), make_pixel(0, 0, 255), make_pixel(255, 0, 255) | 0xff000000u,
                          make_pixel(0, 0x80, 0)};
    Cell dst[FRAME_SIZE];
    conv.convert(src, ScreenRect{0, 0, 4, 1}, 4, 0, 0, dst);
    EXPECT_EQ(dst[0], 0x0720);
    EXPECT_EQ(dst[1], 0x0720);
    EXPECT_EQ(dst[2], 0x0720);
    EXPECT_EQ(dst[3], 0x0730);
    // Only the green argument counts, and only its low 8 bits.
    EXPECT_EQ(conv.cell_for_colour(255, 0x80, 255), 0x0730);
    // 0x180 keeps 0x80, level 8, and -1 keeps 0xff, level 15.
    EXPECT_EQ(conv.cell_for_colour(0, 0x180, 0), 0x0730);
    EXPECT_EQ(conv.cell_for_colour(0, -1, 0), conv.cell_for_colour(0, 0xff, 0));
}

TEST(GlyphConverter, ConvertGeometry)
{
    GlyphConverter& conv = built();
    const int sw = 11, sh = 7;
    std::vector<Pixel> src(static_cast<size_t>(sw * sh));
    for (int i = 0; i < sw * sh; ++i) {
        // 37 is odd, so the 77 green values all differ modulo 256, though some share a level.
        src[static_cast<size_t>(i)] = make_pixel(i * 7 & 255, i * 37 & 255, 255 - i);
    }
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // Four by three pixels land on columns 76..79 and rows 47..49, ending exactly at the frame's
    // last cell. That is why the check below needs no upper limits.
    conv.convert(src.data(), ScreenRect{3, 2, 7, 5}, sw, 76, 47, dst);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int x = i % FRAME_W, y = i / FRAME_W;
        if (x >= 76 && y >= 47) {
            // Cell (76, 47) reads source index 2 * 11 + 3 = 25, whose green is 925 & 255 = 157,
            // level 9.
            const int v = pixel_g(src[static_cast<size_t>((y - 47 + 2) * sw + x - 76 + 3)]) >> 4;
            EXPECT_EQ(dst[i], conv.table()[index_of(v, v, v, v)]);
        } else {
            ASSERT_EQ(dst[i], SENTINEL) << x << "," << y;
        }
    }
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // Three rectangles too small for one cell: zero width, one column for 2-wide blocks, and three
    // rows for 4-high blocks.
    conv.convert(src.data(), ScreenRect{3, 2, 3, 5}, sw, 0, 0, dst);
    conv.convert_2x2(src.data(), ScreenRect{3, 2, 4, 5}, sw, 0, 0, dst);
    conv.convert_4x4(src.data(), ScreenRect{0, 0, 11, 3}, sw, 0, 0, dst);
    for (Cell c : dst) {
        ASSERT_EQ(c, SENTINEL);
    }
}

TEST(GlyphConverter, Convert2x2TakesOnePixelPerQuarter)
{
    GlyphConverter& conv = built();
    // 5 x 4 source: two cells per row, the fifth column ignored. Distinct
    // greens in each quarter so a swapped quarter shows.
    const Pixel src[4 * 5] = {
        grey(0x00), grey(0x10), grey(0x20), grey(0x30), grey(0xff),
        grey(0x40), grey(0x5f), grey(0x60), grey(0x70), grey(0xff),
        grey(0xf0), grey(0x00), grey(0x00), grey(0x00), grey(0xff),
        grey(0x00), grey(0x00), grey(0x00), grey(0xf0), grey(0xff),
    };
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert_2x2(src, ScreenRect{0, 0, 5, 4}, 5, 10, 3, dst);
    const Cell* t = conv.table();
    // 0x5f must count as level 5, so the low four bits are cut off, not rounded.
    EXPECT_EQ(dst[3 * 80 + 10], t[index_of(0, 1, 4, 5)]);
    EXPECT_EQ(dst[3 * 80 + 11], t[index_of(2, 3, 6, 7)]);
    EXPECT_EQ(dst[4 * 80 + 10], t[index_of(15, 0, 0, 0)]);
    EXPECT_EQ(dst[4 * 80 + 11], 0x0700 + 44);  // 0/0/0/15: comma
    // This cell would be written if the leftover fifth column were given a block of its own.
    EXPECT_EQ(dst[3 * 80 + 12], SENTINEL);
    EXPECT_EQ(dst[5 * 80 + 10], SENTINEL);

    // The 2 x 2 layout's cells: each quarter is already one pixel matched by
    // where the glyph's ink sits, so they are these very cells.
    Cell shaped[FRAME_SIZE];
    std::fill(std::begin(shaped), std::end(shaped), SENTINEL);
    conv.convert_2x2_shaped(src, ScreenRect{0, 0, 5, 4}, 5, 10, 3, shaped);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(shaped[i], dst[i]) << "cell " << i % FRAME_W << "," << i / FRAME_W;
    }
}

TEST(GlyphConverter, Convert4x4AveragesEachQuarterRoundedDown)
{
    GlyphConverter& conv = built();
    // Quarters of one 4 x 4 block; green sums 4*16 - 1 = 63 -> 15 -> level 0
    // (rounding to nearest would give 16 -> level 1); 64 -> level 1; 4*255 -> 15.
    Pixel src[16];
    // The last quarter sums to 240, averages 60 and gives level 3: one bright pixel is diluted by
    // three black ones.
    const int q_green[4][4] = {{15, 16, 16, 16}, {16, 16, 16, 16}, {255, 255, 255, 255}, {0, 0, 0, 240}};
    const int origin[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};  // x, y of each quarter
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k < 4; ++k) {
            // k walks a quarter row by row: q = 1, k = 2 gives x = 2, y = 1.
            const int x = origin[q][0] + (k & 1), y = origin[q][1] + (k >> 1);
            // Red and blue of 200 would raise the dark quarters if they leaked into the average.
            src[y * 4 + x] = make_pixel(200, q_green[q][k], 200);
        }
    }
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert_4x4(src, ScreenRect{0, 0, 4, 4}, 4, 79, 49, dst);
    EXPECT_EQ(dst[FRAME_SIZE - 1], conv.table()[index_of(0, 1, 15, 3)]);
    EXPECT_EQ(dst[FRAME_SIZE - 2], SENTINEL);
}

// One cell per vertical pair: the top pixel's level fills both upper
// quarters, the bottom pixel's both lower ones (as if each were a row of convert_2x2).
TEST(GlyphConverter, Convert1x2TopPixelUpperQuartersBottomPixelLower)
{
    GlyphConverter& conv = built();
    // 3 x 5 source, stride 3: three cells per row, two rows, the fifth row ignored.
    const Pixel src[5 * 3] = {
        grey(0x00), grey(0xf0), grey(0x35), grey(0xf0), grey(0x00), grey(0x9a),
        grey(0x70), grey(0x10), grey(0xff), grey(0x20), grey(0xc0), grey(0x00),
        grey(0xff), grey(0xff), grey(0xff),
    };
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // Five rows make two cell rows, 48 and 49; a third would fall outside the frame.
    conv.convert_1x2(src, ScreenRect{0, 0, 3, 5}, 3, 77, 48, dst);
    const Cell* t = conv.table();
    EXPECT_EQ(dst[48 * 80 + 77], 0x0700 + 103);  // 0/0/15/15: small g (bright below)
    EXPECT_EQ(dst[48 * 80 + 78], 0x0700 + 57);   // 15/15/0/0: digit nine (bright above)
    // The pair is one stride apart: 0x35 in the first row over 0x9a in the second.
    EXPECT_EQ(dst[48 * 80 + 79], t[index_of(3, 3, 9, 9)]);
    EXPECT_EQ(dst[49 * 80 + 77], t[index_of(7, 7, 2, 2)]);
    EXPECT_EQ(dst[49 * 80 + 78], t[index_of(1, 1, 12, 12)]);
    EXPECT_EQ(dst[49 * 80 + 79], t[index_of(15, 15, 0, 0)]);
    EXPECT_EQ(dst[48 * 80 + 76], SENTINEL);
    EXPECT_EQ(dst[47 * 80 + 77], SENTINEL);

    // One cell is enough as a destination, because a 1 x 2 rectangle covers a single pair.
    GlyphConverter unbuilt;
    Cell untouched = SENTINEL;
    unbuilt.convert_1x2(src, ScreenRect{0, 0, 1, 2}, 3, 0, 0, &untouched);
    EXPECT_EQ(untouched, SENTINEL);
}

// Before build_table there is nothing to look up: the conversions leave the
// cells alone instead of reading through a null table.
TEST(GlyphConverter, UnbuiltConverterWritesNothing)
{
    GlyphConverter conv;
    const Pixel src[16] = {};
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // A 4 x 4 rectangle holds at least one cell for each of the three geometries, so an untouched
    // frame is due to the absent table and not to an empty area.
    conv.convert(src, ScreenRect{0, 0, 4, 4}, 4, 0, 0, dst);
    conv.convert_2x2(src, ScreenRect{0, 0, 4, 4}, 4, 0, 0, dst);
    conv.convert_4x4(src, ScreenRect{0, 0, 4, 4}, 4, 0, 0, dst);
    for (Cell c : dst) {
        ASSERT_EQ(c, SENTINEL);
    }
    // Zero can't be a built result, whose high byte is 7; this colour would give 0x0730.
    EXPECT_EQ(conv.cell_for_colour(0, 0x80, 0), 0);
}
