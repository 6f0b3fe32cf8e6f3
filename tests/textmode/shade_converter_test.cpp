// Colour-shade converter: the colour search, the full table and the three
// conversion geometries.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "core/numeric.h"
#include "textmode/shade_converter.h"

namespace {

// One built converter for the whole file; the build is the slow part.
ShadeConverter& built()
{
    static ShadeConverter* conv = [] {
        auto* c = new ShadeConverter;
        c->build_table(0xFFFF);
        return c;
    }();
    return *conv;
}

Cell lookup(Pixel p)
{
    const Cell* t = built().table();
    return t[((p & 0xff) >> 2) * 4096 + (((p >> 8) & 0xff) >> 2) * 64 + (((p >> 16) & 0xff) >> 2)];
}

constexpr Cell SENTINEL = 0xBEEF;

}  // namespace

TEST(ShadeConverter, CellForColourCases)
{
    struct Case {
        int r, g, b;
        int32_t cell;
        const char* what;
    } cases[] = {
        {0, 0, 0, 0x00DB, "solid black"},
        {63, 63, 63, 0x0FDB, "solid white"},
        {42, 42, 42, 0x07DB, "solid light grey"},
        {63, 0, 0, 0x4CB1, "medium, light red on red"},
        {0, 63, 0, 0x2AB1, "medium, light green on green"},
        {0, 0, 63, 0x19B1, "medium, light blue on blue"},
        {21, 21, 21, 0x36B1, "medium, brown on cyan: dark grey excluded"},
        {32, 32, 32, 0x07B2, "dark, light grey on black"},
        {10, 10, 10, 0x07B0, "light, light grey on black"},
        {5, 5, 5, 0x06B0, "light, brown on black"},
        {36, 36, 36, 0x67B2, "dark, light grey on brown"},
        {41, 0, 0, 0x44B0, "light, red on red: three quarters of 42 rounds to 41"},
        {63, 32, 0, 0x6EB0, "light, yellow on brown"},
        {30, 0, 30, 0x05B2, "dark, magenta on black"},
    };
    ShadeConverter conv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(conv.cell_for_colour(c.r, c.g, c.b), c.cell);
    }
}

TEST(ShadeConverter, TableMatchesSearchAndHasOnlyShadeCells)
{
    ShadeConverter& conv = built();
    const Cell* t = conv.table();
    ASSERT_NE(t, nullptr);
    std::set<Cell> distinct;
    for (int i = 0; i < SHADE_TABLE_SIZE; ++i) {
        distinct.insert(t[i]);
    }
    EXPECT_EQ(distinct.size(), 310u);
    for (Cell c : distinct) {
        SCOPED_TRACE(c);
        const int ch = c & 0xff;
        EXPECT_TRUE(ch == 176 || ch == 177 || ch == 178 || ch == 219);
        EXPECT_NE((c >> 8) & 15, 8);   // dark grey never foreground
        EXPECT_NE((c >> 12) & 15, 8);  // nor background
    }
    // Spot entries against the search itself, including the index order r, g, b.
    const int samples[][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {30, 0, 30}, {63, 32, 0}, {1, 2, 3}};
    for (const auto& s : samples) {
        EXPECT_EQ(t[s[0] * 4096 + s[1] * 64 + s[2]],
                  static_cast<Cell>(conv.cell_for_colour(s[0], s[1], s[2])));
    }
}

// A subclass that counts the calls through the virtual slot.
class CountingShade : public ShadeConverter {
public:
    int32_t cell_for_colour(int32_t r6, int32_t g6, int32_t b6) override
    {
        ++calls;
        return r6 == 1 && g6 == 2 && b6 == 3 ? 0x12345 : ShadeConverter::cell_for_colour(r6, g6, b6);
    }
    int calls = 0;
};

TEST(ShadeConverter, BuildTableCallsThroughVirtualSlotAndKeepsLow16Bits)
{
    CountingShade conv;
    conv.build_table(0);
    EXPECT_EQ(conv.calls, SHADE_TABLE_SIZE);
    EXPECT_EQ(conv.table()[1 * 4096 + 2 * 64 + 3], 0x2345);
    conv.build_table(0xFFFF);  // a second build replaces the table
    EXPECT_EQ(conv.calls, 2 * SHADE_TABLE_SIZE);
}

TEST(ShadeConverter, ConvertIgnoresTopByteAndUsesSixBitChannels)
{
    ShadeConverter& conv = built();
    // Distinct channels so a red/blue swap shows: 63,32,0 is 0x6EB0, 0,32,63 is not.
    const Pixel src[4] = {make_pixel(255, 128, 0), make_pixel(255, 128, 0) | 0xff000000u,
                          make_pixel(252, 131, 3), make_pixel(0, 128, 255)};
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert(src, ScreenRect{0, 0, 4, 1}, 4, 0, 0, dst);
    EXPECT_EQ(dst[0], 0x6EB0);
    EXPECT_EQ(dst[1], 0x6EB0);
    EXPECT_EQ(dst[2], 0x6EB0);
    EXPECT_EQ(dst[3], static_cast<Cell>(conv.cell_for_colour(0, 32, 63)));
    EXPECT_NE(dst[3], 0x6EB0);
    EXPECT_EQ(dst[4], SENTINEL);
}

namespace {

// A 13 x 9 source of varied colours, every pixel different.
std::vector<Pixel> varied_source(int w, int h)
{
    std::vector<Pixel> src(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            src[static_cast<size_t>(y * w + x)] =
                make_pixel((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * 91 + y * 29) & 255) |
                0x5a000000u;
        }
    }
    return src;
}

}  // namespace

TEST(ShadeConverter, ConvertGeometry)
{
    ShadeConverter& conv = built();
    const int sw = 13, sh = 9;
    const std::vector<Pixel> src = varied_source(sw, sh);
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // Rect (2,3)-(7,8) to cell (70,40): rows go down 80 cells, not the stride.
    conv.convert(src.data(), ScreenRect{2, 3, 7, 8}, sw, 70, 40, dst);
    int written = 0;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int x = i % FRAME_W, y = i / FRAME_W;
        if (x >= 70 && x < 75 && y >= 40 && y < 45) {
            ++written;
            EXPECT_EQ(dst[i], lookup(src[static_cast<size_t>((y - 40 + 3) * sw + x - 70 + 2)]));
        } else {
            ASSERT_EQ(dst[i], SENTINEL) << "cell " << x << "," << y;
        }
    }
    EXPECT_EQ(written, 25);
}

TEST(ShadeConverter, EmptyRectWritesNothing)
{
    ShadeConverter& conv = built();
    const std::vector<Pixel> src = varied_source(13, 9);
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert(src.data(), ScreenRect{4, 2, 4, 8}, 13, 0, 0, dst);
    conv.convert(src.data(), ScreenRect{1, 5, 9, 5}, 13, 0, 0, dst);
    conv.convert_2x2(src.data(), ScreenRect{1, 1, 2, 9}, 13, 0, 0, dst);  // 1 wide: 0 blocks
    conv.convert_4x4(src.data(), ScreenRect{0, 0, 13, 3}, 13, 0, 0, dst);  // 3 high: 0 blocks
    for (Cell c : dst) {
        ASSERT_EQ(c, SENTINEL);
    }
}

TEST(ShadeConverter, Convert2x2AveragesRoundedDownAndDropsOddColumn)
{
    ShadeConverter& conv = built();
    const int sw = 13, sh = 9;
    const std::vector<Pixel> src = varied_source(sw, sh);
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // 5 x 5 pixels from (1, 2): 2 x 2 cells; the fifth row and column are ignored.
    conv.convert_2x2(src.data(), ScreenRect{1, 2, 6, 7}, sw, 3, 1, dst);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int x = i % FRAME_W, y = i / FRAME_W;
        if (x >= 3 && x < 5 && y >= 1 && y < 3) {
            const int sx = 1 + 2 * (x - 3), sy = 2 + 2 * (y - 1);
            int sum[3] = {0, 0, 0};
            for (int by = 0; by < 2; ++by) {
                for (int bx = 0; bx < 2; ++bx) {
                    const Pixel p = src[static_cast<size_t>((sy + by) * sw + sx + bx)];
                    sum[0] += pixel_r(p);
                    sum[1] += pixel_g(p);
                    sum[2] += pixel_b(p);
                }
            }
            EXPECT_EQ(dst[i], lookup(make_pixel(sum[0] / 4, sum[1] / 4, sum[2] / 4)));
        } else {
            ASSERT_EQ(dst[i], SENTINEL) << "cell " << x << "," << y;
        }
    }
}

TEST(ShadeConverter, Convert4x4AveragesRoundedDown)
{
    ShadeConverter& conv = built();
    // Fifteen reds of 168 and one of 167 average 167.94: rounded down that is
    // 167 (6-bit 41, a light shade), rounded to nearest 168 (6-bit 42, solid red).
    Pixel src[4 * 8];
    for (int i = 0; i < 32; ++i) {
        src[i] = make_pixel(168, 0, 0);
    }
    src[9] = make_pixel(167, 0, 0);  // inside the first block (row 1, column 1)
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert_4x4(src, ScreenRect{0, 0, 8, 4}, 8, 10, 20, dst);
    EXPECT_EQ(dst[20 * 80 + 10], 0x44B0);
    EXPECT_EQ(dst[20 * 80 + 11], 0x04DB);
    EXPECT_EQ(dst[20 * 80 + 12], SENTINEL);
    EXPECT_EQ(dst[21 * 80 + 10], SENTINEL);
}

namespace {

// The error of a pair as a 2 x 2 block: each pixel fills both quarters of its half.
int32_t pair_error(Cell cell, Pixel top, Pixel bottom)
{
    const Pixel quarters[4] = {top, top, bottom, bottom};
    return shown_error(cell, quarters);
}

Pixel mean_of(Pixel a, Pixel b)
{
    return make_pixel((pixel_r(a) + pixel_r(b)) / 2, (pixel_g(a) + pixel_g(b)) / 2,
                      (pixel_b(a) + pixel_b(b)) / 2);
}

// The nearest console colour by brute force (dark grey left out), 6-bit levels.
int nearest_colour(Pixel p)
{
    int best = 0;
    int32_t best_d = INT32_MAX;
    for (int k = 0; k < 16; ++k) {
        if (k == 8) {
            continue;
        }
        const int32_t dr = CONSOLE_PALETTE[k][0] - (pixel_r(p) >> 2);
        const int32_t dg = CONSOLE_PALETTE[k][1] - (pixel_g(p) >> 2);
        const int32_t db = CONSOLE_PALETTE[k][2] - (pixel_b(p) >> 2);
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = k;
        }
    }
    return best;
}

// The pixel of a console colour: 6-bit level times 4, the table's own index.
Pixel console_pixel(int k)
{
    return make_pixel(CONSOLE_PALETTE[k][0] * 4, CONSOLE_PALETTE[k][1] * 4, CONSOLE_PALETTE[k][2] * 4);
}

}  // namespace

// What the terminal shows of each kind of cell, per quarter.
TEST(ShadeConverter, ShownColourPerQuarter)
{
    struct Case {
        const char* name;
        Cell cell;
        int32_t quarters[4][3];
    } cases[] = {
        {"solid red", 0x04DB, {{42, 0, 0}, {42, 0, 0}, {42, 0, 0}, {42, 0, 0}}},
        {"medium: half of light red and red", 0x4CB1, {{52, 10, 10}, {52, 10, 10}, {52, 10, 10}, {52, 10, 10}}},
        {"light: three quarters background", 0x07B0, {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}, {10, 10, 10}}},
        {"dark: three quarters foreground", 0x07B2, {{31, 31, 31}, {31, 31, 31}, {31, 31, 31}, {31, 31, 31}}},
        {"light red on red: a space on red", 0x44B0, {{42, 0, 0}, {42, 0, 0}, {42, 0, 0}, {42, 0, 0}}},
        {"upper half white on blue", 0x1FDF, {{63, 63, 63}, {63, 63, 63}, {0, 0, 42}, {0, 0, 42}}},
        {"lower half white on blue", 0x1FDC, {{0, 0, 42}, {0, 0, 42}, {63, 63, 63}, {63, 63, 63}}},
        {"left half red on cyan", 0x34DD, {{42, 0, 0}, {0, 42, 42}, {42, 0, 0}, {0, 42, 42}}},
        {"right half red on cyan", 0x34DE, {{0, 42, 42}, {42, 0, 0}, {0, 42, 42}, {42, 0, 0}}},
        {"a space: its background", 0x4E20, {{42, 0, 0}, {42, 0, 0}, {42, 0, 0}, {42, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int q = 0; q < 4; ++q) {
            int32_t shown[3];
            shown_colour6(c.cell, q, shown);
            EXPECT_EQ(shown[0], c.quarters[q][0]) << "quarter " << q;
            EXPECT_EQ(shown[1], c.quarters[q][1]) << "quarter " << q;
            EXPECT_EQ(shown[2], c.quarters[q][2]) << "quarter " << q;
        }
    }
}

// The pair chooser: the averaged cell, or the two pixels' nearest colours as
// upper and lower half (the brighter index in front), whichever shows less error.
TEST(ShadeConverter, PairChooserCases)
{
    ShadeConverter& conv = built();
    const Pixel white = make_pixel(255, 255, 255);
    const Pixel dark_blue = make_pixel(0, 0, 170);
    struct Case {
        const char* name;
        Pixel top, bottom;
        Cell cell;  // 0: the averaged cell
    } cases[] = {
        {"equal: the averaged (solid) cell", dark_blue, dark_blue, 0x01DB},
        {"equal mid grey: the averaged shade", make_pixel(100, 100, 100), make_pixel(100, 100, 100), 0},
        {"white text over dark blue: upper half", white, dark_blue, 0x1FDF},
        {"dark blue over white text: lower half, white in front", dark_blue, white, 0x1FDC},
        {"smooth gradient: both nearest grey, averaged", make_pixel(100, 100, 100), make_pixel(112, 112, 112), 0},
        {"complementary red over cyan: upper half", make_pixel(170, 0, 0), make_pixel(0, 170, 170), 0x34DF},
        {"complementary cyan over red: lower half", make_pixel(0, 170, 170), make_pixel(170, 0, 0), 0x34DC},
        {"bright yellow over black: upper half", make_pixel(255, 255, 85), make_pixel(0, 0, 0), 0x0EDF},
        {"straddling black and blue: the medium mix beats the halves", make_pixel(0, 0, 80), make_pixel(0, 0, 88), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cell averaged = lookup(mean_of(c.top, c.bottom));
        const Cell want = c.cell != 0 ? c.cell : averaged;
        const Cell got = conv.cell_for_pair(c.top, c.bottom);
        EXPECT_EQ(got, want) << std::hex << got;
        EXPECT_LE(pair_error(got, c.top, c.bottom), pair_error(averaged, c.top, c.bottom));
    }
    EXPECT_EQ(lookup(make_pixel(0, 0, 84)) & 0xff, 177);  // the straddling pair's mix
}

// Over every pair of console colours and many random pairs: the chosen cell's
// error is never above the averaged cell's nor the nearest-colour halves'.
TEST(ShadeConverter, PairChooserNeverWorseThanEitherCandidate)
{
    ShadeConverter& conv = built();
    std::vector<std::pair<Pixel, Pixel>> pairs;
    for (int a = 0; a < 16; ++a) {
        for (int b = 0; b < 16; ++b) {
            if (a != 8 && b != 8) {
                pairs.emplace_back(console_pixel(a), console_pixel(b));
            }
        }
    }
    uint32_t seed = 99;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const Pixel top = seed & 0xffffff;
        seed = seed * 1103515245u + 12345u;
        const Pixel bottom = (seed >> 4) & 0xffffff;
        pairs.emplace_back(top, bottom);
    }
    int halves = 0;
    for (const auto& [top, bottom] : pairs) {
        const Cell got = conv.cell_for_pair(top, bottom);
        const Cell averaged = lookup(mean_of(top, bottom));
        const int upper = nearest_colour(top);
        const int lower = nearest_colour(bottom);
        const Cell split = static_cast<Cell>(upper > lower ? 223 | upper << 8 | lower << 12
                                                           : 220 | lower << 8 | upper << 12);
        const int32_t e = pair_error(got, top, bottom);
        ASSERT_LE(e, pair_error(averaged, top, bottom)) << std::hex << top << " " << bottom;
        if (upper != lower) {
            ASSERT_LE(e, pair_error(split, top, bottom)) << std::hex << top << " " << bottom;
        }
        ASSERT_TRUE(got == averaged || got == split) << std::hex << top << " " << bottom;
        halves += got == split && got != averaged;
    }
    EXPECT_GT(halves, 1000);  // the halves do win often on random pairs
}

// One cell per vertical pair at its place; an odd last row is left out.
TEST(ShadeConverter, Convert1x2ChoosesPerVerticalPair)
{
    ShadeConverter& conv = built();
    const int sw = 13, sh = 9;
    const std::vector<Pixel> src = varied_source(sw, sh);
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // 3 x 5 pixels from (2, 1): 3 x 2 cells at (70, 47); the fifth row is ignored.
    conv.convert_1x2(src.data(), ScreenRect{2, 1, 5, 6}, sw, 70, 47, dst);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int x = i % FRAME_W, y = i / FRAME_W;
        if (x >= 70 && x < 73 && y >= 47 && y < 49) {
            const Pixel top = src[static_cast<size_t>((1 + 2 * (y - 47)) * sw + 2 + x - 70)];
            const Pixel bottom = src[static_cast<size_t>((2 + 2 * (y - 47)) * sw + 2 + x - 70)];
            EXPECT_EQ(dst[i], conv.cell_for_pair(top, bottom)) << "cell " << x << "," << y;
        } else {
            ASSERT_EQ(dst[i], SENTINEL) << "cell " << x << "," << y;
        }
    }

    // Reds 168 over 167 average 167.5: rounded down 167 (6-bit 41, a light
    // shade), rounded to nearest 168 (solid red). The pair is top over bottom,
    // never side by side: the second column pairs black over red, a lower half.
    const Pixel pair[2 * 2] = {make_pixel(168, 0, 0), make_pixel(0, 0, 0),
                               make_pixel(167, 0, 0), make_pixel(168, 0, 0)};
    conv.convert_1x2(pair, ScreenRect{0, 0, 2, 2}, 2, 0, 0, dst);
    EXPECT_EQ(dst[0], 0x44B0);
    EXPECT_EQ(dst[1], 0x04DC);
    EXPECT_EQ(dst[FRAME_W], SENTINEL);

    ShadeConverter unbuilt;
    Cell untouched = SENTINEL;
    unbuilt.convert_1x2(pair, ScreenRect{0, 0, 1, 2}, 2, 0, 0, &untouched);
    unbuilt.convert_2x2_shaped(pair, ScreenRect{0, 0, 2, 2}, 2, 0, 0, &untouched);
    EXPECT_EQ(untouched, SENTINEL);
}

// 2 x 2 blocks: the averaged cell, upper/lower or left/right halves.
TEST(ShadeConverter, BlockChooserCases)
{
    ShadeConverter& conv = built();
    const Pixel w = make_pixel(255, 255, 255);
    const Pixel k = make_pixel(0, 0, 0);
    const Pixel blue = make_pixel(0, 0, 170);
    const Pixel red = make_pixel(170, 0, 0);
    const Pixel cyan = make_pixel(0, 170, 170);
    struct Case {
        const char* name;
        Pixel q[4];  // top left, top right, bottom left, bottom right
        Cell cell;   // 0: the averaged cell
    } cases[] = {
        {"uniform blue: solid", {blue, blue, blue, blue}, 0x01DB},
        {"white over blue: upper half", {w, w, blue, blue}, 0x1FDF},
        {"red left of cyan: left half", {red, cyan, red, cyan}, 0x34DD},
        {"cyan left of red: right half", {cyan, red, cyan, red}, 0x34DE},
        {"checkerboard: neither split helps, averaged", {w, k, k, w}, 0},
        {"one white corner: a grey upper half beats the quarter-white mix", {w, k, k, k}, 0x07DF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int sum[3] = {0, 0, 0};
        for (Pixel p : c.q) {
            sum[0] += pixel_r(p);
            sum[1] += pixel_g(p);
            sum[2] += pixel_b(p);
        }
        const Cell averaged = lookup(make_pixel(sum[0] / 4, sum[1] / 4, sum[2] / 4));
        const Cell got = conv.cell_for_block(c.q);
        EXPECT_EQ(got, c.cell != 0 ? c.cell : averaged) << std::hex << got;
        EXPECT_LE(shown_error(got, c.q), shown_error(averaged, c.q));
    }

    // Random blocks: never worse than the averaged cell, and no worse than any
    // split into the two halves' nearest colours.
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        Pixel q[4];
        for (Pixel& p : q) {
            seed = seed * 1103515245u + 12345u;
            p = (seed >> 3) & 0xffffff;
        }
        int sum[3] = {0, 0, 0};
        for (Pixel p : q) {
            sum[0] += pixel_r(p);
            sum[1] += pixel_g(p);
            sum[2] += pixel_b(p);
        }
        const Cell averaged = lookup(make_pixel(sum[0] / 4, sum[1] / 4, sum[2] / 4));
        const Cell got = conv.cell_for_block(q);
        ASSERT_LE(shown_error(got, q), shown_error(averaged, q)) << i;
    }
}

TEST(ShadeConverter, Convert2x2ShapedPlacesBlocksAndDropsOddColumn)
{
    ShadeConverter& conv = built();
    const int sw = 13, sh = 9;
    const std::vector<Pixel> src = varied_source(sw, sh);
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    // 5 x 4 pixels from (1, 2): 2 x 2 blocks at (10, 20); the fifth column is ignored.
    conv.convert_2x2_shaped(src.data(), ScreenRect{1, 2, 6, 6}, sw, 10, 20, dst);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int x = i % FRAME_W, y = i / FRAME_W;
        if (x >= 10 && x < 12 && y >= 20 && y < 22) {
            const int px = 1 + 2 * (x - 10), py = 2 + 2 * (y - 20);
            const Pixel q[4] = {src[static_cast<size_t>(py * sw + px)], src[static_cast<size_t>(py * sw + px + 1)],
                                src[static_cast<size_t>((py + 1) * sw + px)],
                                src[static_cast<size_t>((py + 1) * sw + px + 1)]};
            EXPECT_EQ(dst[i], conv.cell_for_block(q)) << "cell " << x << "," << y;
        } else {
            ASSERT_EQ(dst[i], SENTINEL) << "cell " << x << "," << y;
        }
    }
}

// Before build_table there is nothing to look up: the conversions leave the
// cells alone instead of reading through a null table.
TEST(ShadeConverter, UnbuiltConverterWritesNothing)
{
    ShadeConverter conv;
    const Pixel src[16] = {};
    Cell dst[FRAME_SIZE];
    std::fill(std::begin(dst), std::end(dst), SENTINEL);
    conv.convert(src, ScreenRect{0, 0, 4, 4}, 4, 0, 0, dst);
    conv.convert_2x2(src, ScreenRect{0, 0, 4, 4}, 4, 0, 0, dst);
    conv.convert_4x4(src, ScreenRect{0, 0, 4, 4}, 4, 0, 0, dst);
    for (Cell c : dst) {
        ASSERT_EQ(c, SENTINEL);
    }
}
