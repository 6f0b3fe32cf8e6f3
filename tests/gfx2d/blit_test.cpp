// Scaled sprite blitters: sampling, placement, clipping, gain and depth test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/numeric.h"
#include "gfx2d/blit.h"

namespace {

// 32 x 32 with a different value in every pixel: red = column + 1, green = row + 1.
std::vector<Pixel> numbered_sprite()
{
    // Adding 1 to the coordinates, and the constant 7, keep the sprite free of zero pixels, which
    // the blitters treat as transparent. The largest channel value is 32, so one blit at gain 1
    // onto a black frame reproduces the source exactly.
    std::vector<Pixel> s(32 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            s[y * 32 + x] = make_pixel(x + 1, y + 1, 7);
        }
    }
    return s;
}

// There is no bounds check: x = 80 would quietly read the first pixel of the next row, so callers
// keep x and y inside the frame.
Pixel at(const std::vector<Pixel>& f, int x, int y) { return f[y * FRAME_W + x]; }

int count_nonzero(const std::vector<Pixel>& f)
{
    // A pixel drawn with the value 0 is not counted, so the tests that use this draw sprites
    // without zero pixels.
    int n = 0;
    for (Pixel p : f) {
        n += p != 0;
    }
    return n;
}

}  // namespace

TEST(Blit, UnscaledCopyAtCentreMinusHalf)
{
    // The left edge is 40 - 32 / 2 = 24 and the top edge 25 - 16 = 9. The loop visits the whole
    // frame, so a stray pixel outside the 32 x 32 square fails as surely as a wrong one inside it.
    const std::vector<Pixel> s = numbered_sprite();
    std::vector<Pixel> f(FRAME_SIZE, 0);
    blit_add_scaled(s.data(), f.data(), 32, 32, 32, 32, 40, 25, 1.0f);
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const bool inside = x >= 24 && x < 56 && y >= 9 && y < 41;
            const Pixel want = inside ? s[(y - 9) * 32 + (x - 24)] : 0;
            ASSERT_EQ(at(f, x, y), want) << x << "," << y;
        }
    }
}

TEST(Blit, OddSizePutsExtraPixelRightAndBelow)
{
    // One colour throughout takes sampling out of the question, leaving the covered rectangle as
    // the only thing that can differ.
    const std::vector<Pixel> s(32 * 32, 0x00010101);
    std::vector<Pixel> f(FRAME_SIZE, 0);
    blit_add_scaled(s.data(), f.data(), 32, 32, 5, 3, 40, 25, 1.0f);
    // left = 40 - 2, top = 25 - 1
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const bool inside = x >= 38 && x <= 42 && y >= 24 && y <= 26;
            ASSERT_EQ(at(f, x, y), inside ? 0x00010101u : 0u) << x << "," << y;
        }
    }
}

TEST(Blit, SamplesSourceColumnsInFixedPoint)
{
    // The step is a truncated fixed-point fraction, which shows at column 5 of the first case: 5 *
    // 3.2 is exactly 16, yet source column 15 is expected. With 16 fraction bits, for instance,
    // the step is 209715 and 5 steps make 1048575, one short of 16 * 65536.
    const std::vector<Pixel> s = numbered_sprite();
    struct Case {
        const char* name;
        int w;
        std::vector<int> columns;
    } cases[] = {
        {"32 to 10", 10, {0, 3, 6, 9, 12, 15, 19, 22, 25, 28}},
        {"32 to 64", 64, {}},
    };
    // Doubling the width halves the step, so each source column is expected twice in a row.
    for (int c = 0; c < 32; ++c) {
        cases[1].columns.push_back(c);
        cases[1].columns.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blitter adds to what is already there, so each case needs a black frame of its own.
        std::vector<Pixel> f(FRAME_SIZE, 0);
        // One row high: only source row 0 is read. Centre 40 puts the left edge at 40 - w / 2.
        blit_add_scaled(s.data(), f.data(), 32, 32, c.w, 1, 40, 25, 1.0f);
        const int left = 40 - c.w / 2;
        for (int j = 0; j < c.w; ++j) {
            const int x = left + j;
            // Both present widths fit, covering columns 35 to 44 and 8 to 71. The guard keeps a
            // wider case from indexing beyond row 25.
            if (x < 0 || x >= FRAME_W) {
                continue;
            }
            EXPECT_EQ(at(f, x, 25), make_pixel(c.columns[j] + 1, 1, 7)) << "column " << j;
        }
    }
}

TEST(Blit, ClipsAtAllFourSides)
{
    // Clipping must skip source pixels and not shift the picture: with the left edge at -16, frame
    // column 0 has to show source column 16. The last four cases leave a single row or column
    // visible, the furthest a sprite can go and still be seen.
    const std::vector<Pixel> s = numbered_sprite();
    struct Case {
        const char* name;
        int cx, cy;
        int left, top;  // destination of source (0, 0)
    } cases[] = {
        {"top-left corner", 0, 0, -16, -16},
        {"bottom-right corner", 79, 49, 63, 33},
        {"last source row on frame row 0", 40, -15, 24, -31},
        {"last source column on frame column 0", -15, 25, -31, 9},
        {"first source column on frame column 79", 95, 25, 79, 9},
        {"first source row on frame row 49", 40, 65, 24, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> f(FRAME_SIZE, 0);
        blit_add_scaled(s.data(), f.data(), 32, 32, 32, 32, c.cx, c.cy, 1.0f);
        int drawn = 0;
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                const int sx = x - c.left;
                const int sy = y - c.top;
                // The source index is formed only when this holds; elsewhere sx and sy may be
                // negative or past 31.
                const bool inside = sx >= 0 && sx < 32 && sy >= 0 && sy < 32;
                ASSERT_EQ(at(f, x, y), inside ? s[sy * 32 + sx] : 0u) << x << "," << y;
                drawn += inside;
            }
        }
        // Without this, a case whose position lay wholly off the frame would pass by expecting
        // black everywhere. The top-left case draws 16 x 16 = 256 pixels, the bottom-right one 17
        // x 17 = 289.
        EXPECT_GT(drawn, 0);
    }
}

TEST(Blit, DrawsNothingOffFrameOrWithoutSize)
{
    // The first four positions lie one pixel beyond the edge cases of the clipping test. In the
    // last, the centre is so extreme that INT32_MIN - 16 does not fit in 32 bits, so the edge
    // calculation must not wrap back onto the frame.
    const std::vector<Pixel> s = numbered_sprite();
    struct Case {
        const char* name;
        int w, h, cx, cy;
    } cases[] = {
        {"top + h = 0", 32, 32, 40, -16},
        {"left + w = 0", 32, 32, -16, 25},
        {"top = 50", 32, 32, 40, 66},
        {"left = 80", 32, 32, 96, 25},
        {"zero width", 0, 32, 40, 25},
        {"negative height", 32, -4, 40, 25},
        {"far centre", 32, 32, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> f(FRAME_SIZE, 0);
        // A cleared depth buffer lets a sprite at depth 0 through, so the black frame comes from
        // clipping or size and not from the depth test.
        std::vector<int32_t> d(FRAME_SIZE, DEPTH_CLEAR);
        blit_add_scaled(s.data(), f.data(), 32, 32, c.w, c.h, c.cx, c.cy, 1.0f);
        blit_add_scaled_depth(s.data(), f.data(), 32, 32, c.w, c.h, c.cx, c.cy, 0, d.data());
        EXPECT_EQ(count_nonzero(f), 0);
    }
}

TEST(Blit, GainIsLimitedAndTruncatedPerChannel)
{
    struct Case {
        const char* name;
        float gain;
        Pixel want;
    } cases[] = {
        {"half", 0.5f, 0x007F7F7F},
        {"two acts as one", 2.0f, 0x00FFFFFF},
        {"one", 1.0f, 0x00FFFFFF},
        {"zero draws nothing", 0.0f, 0},
        {"negative draws nothing", -1.0f, 0},
        {"NaN draws nothing", std::nanf(""), 0},
    };
    // White at gain 0.5f gives 127.5 per channel, cut to 127 = 0x7F. NaN needs its own case
    // because every ordered comparison with it is false, so a plain "gain <= 0" check would let it
    // pass.
    const std::vector<Pixel> white(4, 0x00FFFFFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> f(FRAME_SIZE, 0);
        // A 2 x 2 sprite centred on (10, 10) starts at 10 - 1 = 9, so the two pixels checked below
        // are its opposite corners.
        blit_add_scaled(white.data(), f.data(), 2, 2, 2, 2, 10, 10, c.gain);
        EXPECT_EQ(at(f, 9, 9), c.want);
        EXPECT_EQ(at(f, 10, 10), c.want);
    }
    // Channels differ: 50 * 0.3f, 100 * 0.3f, 200 * 0.3f each truncated alone.
    const std::vector<Pixel> mixed(1, make_pixel(50, 100, 201));
    std::vector<Pixel> f(FRAME_SIZE, 0);
    blit_add_scaled(mixed.data(), f.data(), 1, 1, 1, 1, 3, 3, 0.3f);
    // The float 0.3f lies slightly above 0.3, so 50 and 100 come to 15 and 30, not 14 and 29. 201
    // gives about 60.3, cut to 60.
    EXPECT_EQ(at(f, 3, 3), make_pixel(15, 30, 60));
}

TEST(Blit, AddsSaturatingAndClearsTopByte)
{
    const std::vector<Pixel> s(1, 0x00808080);
    std::vector<Pixel> f(FRAME_SIZE, 0);
    // The first pixel overflows in each channel: 0xA0 + 0x80 = 0x120, held at 0xFF with no carry
    // into the next channel. The second stays below the limit, 0x10 + 0x80 = 0x90, and shows its
    // 0xFF top byte being dropped.
    f[5 * FRAME_W + 5] = 0x00A0A0A0;
    f[6 * FRAME_W + 6] = 0xFF102030;
    blit_add_scaled(s.data(), f.data(), 1, 1, 1, 1, 5, 5, 1.0f);
    blit_add_scaled(s.data(), f.data(), 1, 1, 1, 1, 6, 6, 1.0f);
    EXPECT_EQ(at(f, 5, 5), 0x00FFFFFFu);
    EXPECT_EQ(at(f, 6, 6), 0x0090A0B0u);

    std::vector<int32_t> d(FRAME_SIZE, DEPTH_CLEAR);
    // These draw over the results of the first two blits, so the second pixel now saturates as
    // well: 0x90 + 0x80 = 0x110.
    blit_add_scaled_depth(s.data(), f.data(), 1, 1, 1, 1, 5, 5, 0, d.data());
    blit_add_scaled_depth(s.data(), f.data(), 1, 1, 1, 1, 6, 6, 0, d.data());
    EXPECT_EQ(at(f, 5, 5), 0x00FFFFFFu);
    EXPECT_EQ(at(f, 6, 6), 0x00FFFFFFu);
}

TEST(Blit, ZeroSourcePixelsAreTransparent)
{
    std::vector<Pixel> s(32 * 32, 0);
    s[0] = 0x00000001;
    std::vector<Pixel> f(FRAME_SIZE, 0x00050505);
    std::vector<int32_t> d(FRAME_SIZE, DEPTH_CLEAR);
    blit_add_scaled(s.data(), f.data(), 32, 32, 32, 32, 40, 25, 1.0f);
    blit_add_scaled_depth(s.data(), f.data(), 32, 32, 32, 32, 40, 25, 0, d.data());
    for (int i = 0; i < FRAME_SIZE; ++i) {
        // Source (0, 0) lands on column 24, row 9. Its low channel is 5 + 1 + 1 = 7, one from each
        // blitter.
        const Pixel want = i == 9 * FRAME_W + 24 ? 0x00050507u : 0x00050505u;
        ASSERT_EQ(f[i], want) << i;
    }
}

TEST(Blit, DepthTestDrawsTiesAndNeverWritesDepth)
{
    const std::vector<Pixel> s(4 * 4, 0x00102030);
    std::vector<int32_t> d(FRAME_SIZE, 0);
    d[20 * FRAME_W + 20] = 1000;  // equal to the sprite depth: drawn
    d[20 * FRAME_W + 21] = 1001;  // the sprite is one less: not drawn
    d[21 * FRAME_W + 20] = -5;    // behind: drawn
    d[21 * FRAME_W + 21] = std::numeric_limits<int32_t>::max();
    // The copy is what exposes a depth write: the drawn pixel over -5 would have become 1000,
    // while a write at the tie would leave 1000 as it was.
    const std::vector<int32_t> before = d;
    std::vector<Pixel> f(FRAME_SIZE, 0);
    // Halving 4 x 4 to 2 x 2 around (21, 21) covers columns and rows 20 to 21, exactly the four
    // depths set above.
    blit_add_scaled_depth(s.data(), f.data(), 4, 4, 2, 2, 21, 21, 1000, d.data());
    EXPECT_EQ(at(f, 20, 20), 0x00102030u);
    EXPECT_EQ(at(f, 21, 20), 0u);
    EXPECT_EQ(at(f, 20, 21), 0x00102030u);
    EXPECT_EQ(at(f, 21, 21), 0u);
    // The rest of the depth buffer is 0 and would let the sprite through, so a count of 2 also
    // proves that nothing was drawn outside the square.
    EXPECT_EQ(count_nonzero(f), 2);
    EXPECT_EQ(d, before);
}
