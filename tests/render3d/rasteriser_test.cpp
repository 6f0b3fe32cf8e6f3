// Triangle rasteriser: span clipping with advanced interpolants, texture wrap,
// the strict depth test, row clipping, coverage, and wild corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/checksum.h"
#include "render3d/rasteriser.h"
#include "support/golden.h"
#include "support/model_fixtures.h"

namespace {

// Texel (u, v) holds u | v << 8 | 0x10000 marker, so a fetch shows its coordinates.
std::vector<Pixel> coordinate_texture()
{
    std::vector<Pixel> t(TEX_PIXELS);
    for (int v = 0; v < TEX_SIZE; ++v) {
        for (int u = 0; u < TEX_SIZE; ++u) {
            // The marker bit keeps even texel (0, 0) different from the cleared frame. Texel (2,
            // 3), for example, holds 0x10302.
            t[v * TEX_SIZE + u] = static_cast<Pixel>(u | (v << 8) | 0x10000);
        }
    }
    return t;
}

// A black frame with a cleared depth buffer. Drawn pixels are counted as the non-zero ones, which
// relies on a texture without zero texels, such as coordinate_texture's.
struct Target {
    std::vector<Pixel> frame = std::vector<Pixel>(FRAME_SIZE, 0);
    std::vector<int32_t> depth = std::vector<int32_t>(FRAME_SIZE, DEPTH_CLEAR);

    int drawn() const
    {
        return static_cast<int>(std::count_if(frame.begin(), frame.end(), [](Pixel p) { return p != 0; }));
    }
    int drawn_in_row(int y) const
    {
        return static_cast<int>(std::count_if(frame.begin() + y * FRAME_W,
                                              frame.begin() + (y + 1) * FRAME_W,
                                              [](Pixel p) { return p != 0; }));
    }
};

const std::vector<Pixel>& texture()
{
    // Built on first use and then shared by the tests, which only read it; the reference stays
    // valid until the program ends.
    static const std::vector<Pixel> t = coordinate_texture();
    return t;
}

}  // namespace

TEST(DrawSpan, ClippedLeftAdvancesInterpolants)
{
    Target t;
    // Column -10 to 5: u from 0 to 15 (one per column), z from -100 to -85.
    draw_span(-10, 5, -100 << 16, -85 << 16, 0, 15 << 16, 3 << 16, 3 << 16, 7 * FRAME_W,
              texture().data(), t.frame.data(), t.depth.data());
    // The right end is exclusive: columns 0 to 4 are drawn and column 5 is not.
    EXPECT_EQ(t.drawn(), 5);
    for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(x);
        // Ten columns are cut off at the left, so column 0 must start with u = 10 and depth -90,
        // not with the values given for the left end.
        EXPECT_EQ(t.frame[7 * FRAME_W + x], static_cast<Pixel>((10 + x) | (3 << 8) | 0x10000));
        EXPECT_EQ(t.depth[7 * FRAME_W + x], (-90 + x) * 65536);
    }
}

TEST(DrawSpan, ClippedRightAtColumn79)
{
    Target t;
    draw_span(70, 90, -5 << 16, -5 << 16, 0, 20 << 16, 0, 0, 0, texture().data(), t.frame.data(),
              t.depth.data());
    // Columns 70 to 79 remain. Without the clip the span would run on into the start of the next
    // row.
    EXPECT_EQ(t.drawn(), 10);
    EXPECT_EQ(t.frame[69], 0u);
    EXPECT_EQ(t.frame[70], 0x10000u);
    // u rises by 20 / 20 = 1 per column, so column 79 fetches u = 9.
    EXPECT_EQ(t.frame[79], static_cast<Pixel>(9 | 0x10000));
}

TEST(DrawSpan, NothingDrawnCases)
{
    struct Case {
        const char* name;
        int32_t xl, xr;
    } cases[] = {{"empty", 5, 5}, {"left of screen", -20, 0}, {"right of screen", 80, 90},
                 {"reversed", 10, 4}, {"reversed off left", -3, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        draw_span(c.xl, c.xr, -1 << 16, -1 << 16, 0, 0, 0, 0, 0, texture().data(), t.frame.data(),
                  t.depth.data());
        EXPECT_EQ(t.drawn(), 0);
    }
}

TEST(DrawSpan, TextureCoordinatesWrap)
{
    Target t;
    // u 250 at column 0 up to 260 at column 10; v 511 reads row 255.
    draw_span(0, 10, -1 << 16, -1 << 16, 250 << 16, 260 << 16, 511 << 16, 511 << 16, 0,
              texture().data(), t.frame.data(), t.depth.data());
    EXPECT_EQ(t.frame[0], static_cast<Pixel>(250 | (255 << 8) | 0x10000));
    EXPECT_EQ(t.frame[5], static_cast<Pixel>(255 | (255 << 8) | 0x10000));
    // u reaches 256 at column 6 and wraps to 0; by column 9 it is 259, which reads column 3.
    EXPECT_EQ(t.frame[6], static_cast<Pixel>(0 | (255 << 8) | 0x10000));
    EXPECT_EQ(t.frame[9], static_cast<Pixel>(3 | (255 << 8) | 0x10000));
    Target n;  // negative u wraps too: -1 reads column 255
    draw_span(0, 1, -1 << 16, -1 << 16, -1 << 16, -1 << 16, 0, 0, 0, texture().data(),
              n.frame.data(), n.depth.data());
    EXPECT_EQ(n.frame[0], static_cast<Pixel>(255 | 0x10000));
}

TEST(DrawSpan, EqualDepthIsNotDrawnNearerIs)
{
    Target t;
    // The buffer starts at exactly the depth of the span, with a colour of its own in the frame so
    // that a pixel left alone can be recognised.
    std::fill(t.depth.begin(), t.depth.end(), -50 << 16);
    std::fill(t.frame.begin(), t.frame.end(), 0xABCDEFu);
    draw_span(0, 3, -50 << 16, -50 << 16, 0, 0, 0, 0, 0, texture().data(), t.frame.data(),
              t.depth.data());
    EXPECT_EQ(t.frame[0], 0xABCDEFu);
    EXPECT_EQ(t.frame[2], 0xABCDEFu);
    // One unit nearer in 16.16 wins.
    draw_span(0, 3, (-50 << 16) + 1, (-50 << 16) + 1, 0, 0, 0, 0, 0, texture().data(),
              t.frame.data(), t.depth.data());
    // Depths are negative in front of the viewer, so the greater value is the nearer one. The
    // pixel is texel (0, 0), only its marker bit set.
    EXPECT_EQ(t.frame[0], 0x10000u);
    EXPECT_EQ(t.depth[0], (-50 << 16) + 1);
}

TEST(DrawTriangle, ThreeCornersOnOneRowDrawNothing)
{
    Target t;
    // With no height there is no row to fill, although the corners span columns 0 to 70.
    draw_triangle(0, 10, -5, 40, 10, -5, 70, 10, -5, 0, 0, 0, 0, 0, 0, texture().data(),
                  t.frame.data(), t.depth.data());
    EXPECT_EQ(t.drawn(), 0);
}

TEST(DrawTriangle, RowsClippedAtTheBottomAndSkippedOffScreen)
{
    struct Case {
        const char* name;
        int32_t y0, y1, y2;
        // Rows at y = 50 and beyond do not exist, and the row of the lowest corner is excluded:
        // the last case ends at corner row 20 but draws only up to row 19.
        int first_row, last_row;  // drawn rows, inclusive; first > last: none
    } cases[] = {
        {"reaches row 60", 30, 45, 60, 31, 49},  // row 30 is the apex: an empty span
        {"starts at row 50", 50, 55, 60, 1, 0},
        {"ends at row -1", -20, -10, -1, 1, 0},
        {"starts far above", -100000, 10, 20, 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        // A wide triangle: corner 0 and 2 on the left, corner 1 far right.
        draw_triangle(-100, c.y0, -5, 2000, c.y1, -5, -100, c.y2, -5, 0, 0, 0, 0, 0, 0,
                      texture().data(), t.frame.data(), t.depth.data());
        for (int y = 0; y < FRAME_H; ++y) {
            const bool want = y >= c.first_row && y <= c.last_row;
            EXPECT_EQ(t.drawn_in_row(y) > 0, want) << "row " << y;
        }
    }
}

TEST(DrawTriangle, CoverageFollowsFlooredEdges)
{
    // Right triangle (10,10) (30,10) (10,30): row y covers columns 10 .. 29 - (y - 10).
    Target t;
    draw_triangle(10, 10, -5, 30, 10, -5, 10, 30, -5, 0, 0, 0, 0, 0, 0, texture().data(),
                  t.frame.data(), t.depth.data());
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            // Right and bottom edges are exclusive: row 10 has 20 pixels, row 29 has just column
            // 10, and row 30 has none.
            const bool want = y >= 10 && y < 30 && x >= 10 && x < 30 - (y - 10);
            ASSERT_EQ(t.frame[y * FRAME_W + x] != 0, want) << x << "," << y;
        }
    }
}

TEST(DrawTriangle, ClearedDepthAcceptsAnyDepthInFront)
{
    Target t;
    draw_triangle(0, 0, -30000, 79, 0, -30000, 0, 49, -30000, 0, 0, 0, 0, 0, 0, texture().data(),
                  t.frame.data(), t.depth.data());
    // The triangle's area is 79 * 49 / 2 = 1935.5, so the bound leaves some room for edge
    // rounding.
    EXPECT_GT(t.drawn(), 1900);
    // -30000 * 65536 = -1966080000 still fits in 32 bits, and the cleared value has to lie below
    // it for the pixel to be drawn.
    EXPECT_EQ(t.depth[0], -30000 * 65536);
}

TEST(DrawTriangle, InterpolatesDepthAndTexture)
{
    Target t;
    // Depth and u grow with x, v with y: a fetch at (x, y) shows u = 2x, v = y.
    draw_triangle(0, 0, -200, 64, 0, -72, 0, 40, -200, 0, 0, 128, 0, 0, 40, texture().data(),
                  t.frame.data(), t.depth.data());
    EXPECT_EQ(t.frame[10 * FRAME_W + 20], static_cast<Pixel>(40 | (10 << 8) | 0x10000));
    EXPECT_EQ(t.depth[10 * FRAME_W + 20], (-200 + 40) * 65536);
    // The checksum covers the colours of the whole frame, so a change at an edge shows up too; the
    // depth buffer is not part of it.
    expect_golden("triangle interpolation", checksum_pixels(t.frame.data(), FRAME_SIZE, FNV1A64_BASIS),
                  0x7d0230281d42ff2cULL);
}

TEST(DrawTriangle, WildCornersNeitherFaultNorHang)
{
    // 16.16 conversions of these wrap; the result has no meaning but must be safe.
    const int32_t big = 2000000000;
    Target t;
    // The corners reach far beyond the screen on all sides, so the edges are clipped in both
    // directions.
    draw_triangle(-big, -big, -5, big, 0, -big, 0, big, -1, 0, 0, big, big, -big, 3,
                  texture().data(), t.frame.data(), t.depth.data());
    // The rows run across the entire int32_t range: their difference does not fit in 32 bits, and
    // stepping through them one by one from the top corner would take billions of steps.
    draw_triangle(5, INT32_MIN, -5, 70, 48, -5, 20, INT32_MAX, -5, 0, 0, 0, 0, 0, 0,
                  texture().data(), t.frame.data(), t.depth.data());
    // The interpolants run between the two ends of int32_t, so their differences overflow 32 bits
    // as well.
    draw_span(-32768, 32767, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, 0, 0,
              texture().data(), t.frame.data(), t.depth.data());
    // The three draws share one frame, so the checksum depends on their order.
    expect_golden("wild corners", checksum_pixels(t.frame.data(), FRAME_SIZE, FNV1A64_BASIS),
                  0x6c3896757b96d489ULL);
}
