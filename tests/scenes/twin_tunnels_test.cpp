// Twin tunnels: the relative-position table against the formula, the reach of
// the vanishing points, the dark spot and its clipping, sync flash, stages,
// masked pictures and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "scenes/twin_tunnels.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_fixture.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

// What was written to the picture files, kept so that the tests can compute expected pixels
// without reading the scene's own buffers.
static std::vector<Pixel> g_texture_src;
static std::vector<Pixel> g_picture1_src;
static std::vector<Pixel> g_mask1_src;
static std::vector<Pixel> g_picture2_src;
static std::vector<Pixel> g_mask2_src;

// A grey mask whose level runs with the row: 0 above row 5, 255 from row 45.
static std::vector<Pixel> row_mask()
{
    std::vector<Pixel> out(FRAME_SIZE);
    for (int y = 0; y < FRAME_H; ++y) {
        // Row 25 gives 20 * 255 / 40 = 127. Rows 0 to 5 are fully black and rows 45 to 49 fully
        // white, so the mask test is sure to meet both extremes.
        int level = y < 5 ? 0 : (y >= 45 ? 255 : (y - 5) * 255 / 40);
        for (int x = 0; x < FRAME_W; ++x) {
            out[static_cast<size_t>(y * FRAME_W + x)] = make_pixel(level, level, level);
        }
    }
    return out;
}

// The tunnel pixel straight from the formula: sqrt, division and atan2 per pixel.
static Pixel direct_tunnel(int c, int r, int cx, int cy, int32_t column_base, int32_t twist)
{
    // Position relative to the vanishing point, which lies at column 80 - cx and row 50 - cy. For
    // cx = 60 and cy = 35 that is column 20, row 15.
    int k = c + cx - 80;
    int i = r + cy - 50;
    double d = std::sqrt(static_cast<double>(k * k + i * i));
    // The vanishing point itself has d = 0, where the division would give an infinity that cannot
    // be truncated to an integer.
    int32_t depth_term = d == 0 ? 0 : trunc_i32(-1500 / d);
    double a = std::atan2(static_cast<double>(i), static_cast<double>(k));
    // Widened to 64 bits because the depth term is never positive: a column base of 2147483647
    // minus -38 would overflow 32 bits. The mask then wraps the result to column 37.
    int32_t column = static_cast<int32_t>((static_cast<int64_t>(column_base) - depth_term) & 255);
    // The factor maps pi to about 128, so a full turn covers the texture's 256 rows. Truncation
    // goes toward zero, and the mask wraps negative rows, so -1 reads row 255.
    int32_t row = (trunc_i32(a * static_cast<double>(40.744865f)) - twist) & 255;
    return g_texture_src[static_cast<size_t>(row * 256 + column)];
}

static std::vector<Pixel> frame_copy()
{
    return std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE);
}

class TwinTunnels : public ::testing::Test {
protected:
    // Loads once for the whole suite, with g_frame doubling as the mark that this has been done.
    // The directory object lives only to the end of this function, so the load must happen here,
    // after the five files are written.
    static void SetUpTestSuite()
    {
        if (g_frame != nullptr) {
            return;
        }
        prepare_show_buffers();
        g_texture_src = fixture_picture(256, 256, 11);
        g_picture2_src = fixture_picture(80, 50, 12);
        g_mask2_src = fixture_mask(80, 50);
        g_picture1_src = fixture_picture(80, 50, 13);
        g_mask1_src = row_mask();
        ScopedDataDir dir;
        dir.write("green10.pcx", encode_pcx(256, 256, g_texture_src));
        dir.write("bw2.pcx", encode_pcx(80, 50, g_picture2_src));
        dir.write("solvini.pcx", encode_pcx(80, 50, g_mask2_src));
        // The file numbers run against the picture numbers: bw3.pcx and temova.pcx are picture 1
        // and its mask, bw2.pcx and solvini.pcx are picture 2 and its mask.
        dir.write("bw3.pcx", encode_pcx(80, 50, g_picture1_src));
        dir.write("temova.pcx", encode_pcx(80, 50, g_mask1_src));
        twin_tunnels_load();
    }

    // Puts back the scene's running values, which each frame changes. The loaded pictures are
    // shared by the tests, so no test may alter them.
    void SetUp() override
    {
        g_twin_time = 0.0f;
        g_twin_flash = 0.0f;
        g_twin_fade_in = 255.0f;
        g_twin_stage = 0;
        g_sync_flash.store(0.0f);
        g_music_order = 24;
        g_music_row = 0;
    }

    // No flash, no fade-in, no sync brightening: the plain blurred tunnels.
    static void quiet(float time)
    {
        g_twin_time = time;
        g_twin_flash = -1.0f;
        g_twin_fade_in = -1.0f;
        // Stage 3 means that all three flashes have fired, so orders 25 to 27 cannot start
        // another. The music order is left alone, and callers set it themselves.
        g_twin_stage = 3;
        g_sync_flash.store(0.0f);
    }
};

TEST_F(TwinTunnels, LoadsItsPictures)
{
    EXPECT_TRUE(asset_errors().empty());
    EXPECT_EQ(std::vector<Pixel>(g_twin_texture, g_twin_texture + 256 * 256), g_texture_src);
    EXPECT_EQ(std::vector<Pixel>(g_twin_picture1, g_twin_picture1 + FRAME_SIZE), g_picture1_src);
    EXPECT_EQ(std::vector<Pixel>(g_twin_mask1, g_twin_mask1 + FRAME_SIZE), g_mask1_src);
    EXPECT_EQ(std::vector<Pixel>(g_twin_picture2, g_twin_picture2 + FRAME_SIZE), g_picture2_src);
    EXPECT_EQ(std::vector<Pixel>(g_twin_mask2, g_twin_mask2 + FRAME_SIZE), g_mask2_src);
}

// Every vanishing point the two paths can produce lies in the table's range,
// and the larger path reaches both ends of it.
TEST_F(TwinTunnels, VanishingPointsStayInTheTableRange)
{
    struct Path {
        int r, v;
    } paths[] = {{45, 30}, {60, 40}};
    // Start values beyond any reachable point, so the first point replaces all four.
    int min_cx = 1000, max_cx = -1000, min_cy = 1000, max_cy = -1000;
    for (const Path& p : paths) {
        for (int f = 0; f < 1024; ++f) {
            for (int h = 0; h < 1024; ++h) {
                int32_t cx = 0, cy = 0;
                twin_vanishing_point(p.r, p.v, f, h, &cx, &cy);
                min_cx = std::min(min_cx, cx);
                max_cx = std::max(max_cx, cx);
                min_cy = std::min(min_cy, cy);
                max_cy = std::max(max_cy, cy);
            }
        }
    }
    // Equality rather than a bound: the wider path gives 40 - 60 = -20 to 40 + 60 = 100 across and
    // 25 - 40 = -15 to 25 + 40 = 65 down. A change to the path sizes therefore has to change the
    // table limits too.
    EXPECT_EQ(min_cx, TWIN_CX_MIN);
    EXPECT_EQ(max_cx, TWIN_CX_MAX);
    EXPECT_EQ(min_cy, TWIN_CY_MIN);
    EXPECT_EQ(max_cy, TWIN_CY_MAX);
    // Negative table angles wrap: F = -226 reads entry 798.
    int32_t cx = 0, cy = 0;
    twin_vanishing_point(45, 30, -226, 133, &cx, &cy);
    EXPECT_EQ(cx, trunc_i32(45 * static_cast<double>(g_cos[80]) * g_cos[133]) + 40);
    EXPECT_EQ(cy, trunc_i32(30 * static_cast<double>(g_sin[798]) * g_sin[133]) + 25);
}

// The table gives exactly the formula. The three vanishing point columns
// -20, 60, 100 and rows -15, 35, 65 together visit every relative position
// of the table; the others are ordinary positions.
TEST_F(TwinTunnels, TunnelTableMatchesFormula)
{
    // The phases mix signs so that wrapping is exercised both ways. The last one puts the column
    // base at the 32-bit maximum, where subtracting a negative depth term must still wrap as the
    // wide sum does.
    struct Phase {
        int32_t column_base, twist;
    } phases[] = {{0, 0}, {-263, 130}, {1000, -130}, {-128, 55}, {2147483647, -1}};
    Pixel target[FRAME_SIZE];
    // Across 80 columns, cx = -20, 60 and 100 give k from -100 to -21, -20 to 59 and 20 to 99.
    // Down 50 rows, cy = -15, 35 and 65 give i from -65 to -16, -15 to 34 and 15 to 64. Neither
    // range has a gap.
    for (int cx : {-20, 60, 100, 40, 7}) {
        for (int cy : {-15, 35, 65, 25, 0}) {
            for (const Phase& ph : phases) {
                twin_tunnel_draw(target, cx, cy, ph.column_base, ph.twist);
                for (int r = 0; r < FRAME_H; ++r) {
                    for (int c = 0; c < FRAME_W; ++c) {
                        ASSERT_EQ(target[r * FRAME_W + c], direct_tunnel(c, r, cx, cy, ph.column_base, ph.twist))
                            << cx << "," << cy << " at " << c << "," << r;
                    }
                }
            }
        }
    }
}

TEST_F(TwinTunnels, VanishingPointAndNegativeRows)
{
    Pixel target[FRAME_SIZE];
    // With base 300 and twist 20, the expected texel is column 300 & 255 = 44, row -20 & 255 =
    // 236.
    twin_tunnel_draw(target, 60, 35, 300, 20);
    // At the vanishing point the depth term and the angle are 0.
    EXPECT_EQ(target[(50 - 35) * FRAME_W + (80 - 60)],
              g_texture_src[static_cast<size_t>(((0 - 20) & 255) * 256 + (300 & 255))]);
    // k = 39, i = -1: the angle row is -1, read as row 255; depth term trunc(-1500 / 39.01) = -38.
    twin_tunnel_draw(target, 60, 35, 300, 0);
    EXPECT_EQ(target[(-1 + 50 - 35) * FRAME_W + (39 + 80 - 60)],
              g_texture_src[static_cast<size_t>(255 * 256 + ((300 + 38) & 255))]);
}

TEST_F(TwinTunnels, DarkSpotLevels)
{
    // The levels fit 400 - 50 * distance, truncated and clamped to 0..255. Offset (4, -3) is 5
    // away and gives 150; (3, 3) is about 4.24 away and gives 187; at distance 2 the value 300 is
    // clamped to 255.
    struct Case {
        int i, k, level;
    } cases[] = {
        {0, 0, 255}, {1, 1, 255}, {0, 2, 255}, {0, 3, 250}, {3, 3, 187},
        {4, -3, 150}, {0, 7, 50}, {0, -8, 0}, {-8, -8, 0}, {7, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.k));
        // Offsets run from -8 to 7 on a 16 x 16 grid, so the centre is entry 8 * 16 + 8 = 136.
        int e = (c.i + 8) * 16 + (c.k + 8);
        EXPECT_EQ(g_dark_spot[0][e], static_cast<Pixel>(c.level) << 16);
        EXPECT_EQ(g_dark_spot[1][e], static_cast<Pixel>(c.level) << 8);
        EXPECT_EQ(g_dark_spot[2][e], static_cast<Pixel>(c.level));
    }
}

TEST_F(TwinTunnels, DarkSpotIsClippedAtTheEdges)
{
    // A count of -1 asks for at least one darkened pixel, and 0 for none. With sx = -5 the spot
    // covers columns -13 to 2, so three remain visible; sx = -8 ends at column -1 and sy = 58
    // starts at row 50, each just outside the picture.
    struct Case {
        const char* name;
        int sx, sy;
        int changed;  // pixels darkened on this picture
    } cases[] = {
        {"inside", 40, 25, -1},  {"top left", 2, 3, -1},       {"bottom right", 78, 48, -1},
        {"left, partly", -5, 20, -1}, {"off the left", -8, 10, 0}, {"off the bottom", 30, 58, 0},
    };
    std::vector<Pixel> picture = fixture_picture(80, 50, 21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> target = picture;
        twin_dark_spot(target.data(), c.sx, c.sy);
        int changed = 0;
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                int row = y - (c.sy - 8);
                int col = x - (c.sx - 8);
                Pixel want = picture[static_cast<size_t>(y * FRAME_W + x)];
                if (row >= 0 && row < 16 && col >= 0 && col < 16) {
                    // The three tables hold the same level in separate channels, so joining them
                    // with OR gives one grey pixel to subtract.
                    want = sub_saturate(want, g_dark_spot[0][row * 16 + col] | g_dark_spot[1][row * 16 + col] |
                                                  g_dark_spot[2][row * 16 + col]);
                }
                ASSERT_EQ(target[static_cast<size_t>(y * FRAME_W + x)], want) << x << "," << y;
                changed += want != picture[static_cast<size_t>(y * FRAME_W + x)] ? 1 : 0;
            }
        }
        if (c.changed >= 0) {
            EXPECT_EQ(changed, c.changed);
        } else {
            EXPECT_GT(changed, 0);
        }
    }
}

TEST_F(TwinTunnels, StartsWhite)
{
    // A fade-in level of 255 saturates every channel whatever the tunnels hold. The step of 1 then
    // lowers it by 11, to 244.
    twin_tunnels_frame(g_frame, g_depth, 1.0f);
    EXPECT_EQ(frame_copy(), std::vector<Pixel>(FRAME_SIZE, 0xffffffu));
    EXPECT_EQ(g_twin_fade_in, 244.0f);
}

TEST_F(TwinTunnels, SyncFlashBrightensAndIsLowered)
{
    quiet(10.0f);
    twin_tunnels_frame(g_frame, g_depth, 1.0f);
    std::vector<Pixel> plain = frame_copy();
    struct Case {
        // The amount is trunc(128 * sync), so 0.999 gives 127.87 and then 127. The negative case
        // uses -1, the level quiet() also sets for no flash.
        float sync;
        int amount;
    } cases[] = {{0.0f, 0}, {1.0f, 128}, {0.5f, 64}, {0.999f, 127}, {-0.3f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sync);
        // Every frame advances the time and lowers the levels, so each case starts again from the
        // same state as the plain frame. This must come before the store below, because quiet()
        // sets the sync level to 0.
        quiet(10.0f);
        g_sync_flash.store(c.sync);
        twin_tunnels_frame(g_frame, g_depth, 1.0f);
        std::vector<Pixel> want = plain;
        brighten_frame(want.data(), c.amount);
        EXPECT_EQ(frame_copy(), want);
        // The level is not held at zero: 0 becomes -0.12. The subtraction is done in double and
        // then narrowed, which the exact comparison depends on.
        EXPECT_EQ(g_sync_flash.load(), static_cast<float>(c.sync - 0.12));
    }
}

TEST_F(TwinTunnels, FlashStagesPassInOrder)
{
    // A flash needs both its order and the stage before it: order 25 fires from stage 0, 26 from
    // stage 1 and 27 from stage 2. Without that stage nothing fires, and a repeated order does not
    // fire twice.
    struct Case {
        const char* name;
        int stage, order;
        int want_stage;
        float want_flash;  // after a step of 1: 255 - 15 when fired, else 0 - 15
    } cases[] = {
        {"order 24", 0, 24, 0, -15.0f},
        {"order 25 first", 0, 25, 1, 240.0f},
        {"order 25 again", 1, 25, 1, -15.0f},
        {"order 26 without 25", 0, 26, 0, -15.0f},
        {"order 26", 1, 26, 2, 240.0f},
        {"order 27 without 26", 1, 27, 1, -15.0f},
        {"order 27", 2, 27, 3, 240.0f},
        {"all fired", 3, 27, 3, -15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_twin_stage = c.stage;
        g_twin_flash = 0.0f;
        g_music_order = c.order;
        twin_tunnels_frame(g_frame, g_depth, 1.0f);
        EXPECT_EQ(g_twin_stage, c.want_stage);
        EXPECT_EQ(g_twin_flash, c.want_flash);
    }
}

// t = 1 - m x (1/255 in single precision), w = 1 - t in single precision.
static Pixel direct_mix(Pixel frame, Pixel picture, int m)
{
    double t = 1 - m * static_cast<double>(0.003921569f);
    double w = static_cast<float>(1 - t);
    // Each product is truncated before adding, so the result can be one below the truncated sum.
    // For m = 128, frame 100 and picture 200, 49.8 and 100.4 become 49 + 100 = 149, not 150.
    return make_pixel(trunc_i32(t * pixel_r(frame)) + trunc_i32(w * pixel_r(picture)),
                      trunc_i32(t * pixel_g(frame)) + trunc_i32(w * pixel_g(picture)),
                      trunc_i32(t * pixel_b(frame)) + trunc_i32(w * pixel_b(picture)));
}

TEST_F(TwinTunnels, PicturesShowThroughTheirMasks)
{
    // The reference frame is drawn at order 24, set by SetUp(), where no picture is shown. The
    // loop repeats the same time and step, so any difference comes from the picture and its mask.
    quiet(37.5f);
    twin_tunnels_frame(g_frame, g_depth, 0.8f);
    std::vector<Pixel> tunnels = frame_copy();
    struct Case {
        int order;
        const std::vector<Pixel>* picture;
        const std::vector<Pixel>* mask;
    } cases[] = {{25, &g_picture1_src, &g_mask1_src}, {26, &g_picture2_src, &g_mask2_src}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        quiet(37.5f);
        g_music_order = c.order;
        twin_tunnels_frame(g_frame, g_depth, 0.8f);
        int black = 0, white = 0;
        for (int i = 0; i < FRAME_SIZE; ++i) {
            int m = pixel_r((*c.mask)[static_cast<size_t>(i)]);
            Pixel p = (*c.picture)[static_cast<size_t>(i)];
            if (m == 0) {
                ASSERT_EQ(g_frame[i], tunnels[static_cast<size_t>(i)]) << i;
                ++black;
            } else if (m == 255) {
                ASSERT_EQ(g_frame[i], p) << i;
                ++white;
            }
            // Applies to the black and white pixels as well; the exact checks above make sure that
            // the formula's rounding loses nothing at either end.
            ASSERT_EQ(g_frame[i], direct_mix(tunnels[static_cast<size_t>(i)], p, m)) << i;
        }
        // Guards against a mask without extremes, which would let the loop pass without reaching
        // the exact checks.
        EXPECT_GT(black, 0);
        EXPECT_GT(white, 0);
    }
}

// Raises the sync level to 1, worth a brightening of 128 in the frame that reads it.
static void raise_sync() { g_sync_flash.store(1.0f); }

// The scene from its start values through orders 24 to 27, with sync events.
TEST_F(TwinTunnels, FramesAreDeterministicAndGolden)
{
    // Entries continue from one another, so a changed step or frame count alters every later
    // checksum. The orders must rise one at a time, since the flash at 26 needs the one at 25 and
    // the flash at 27 needs the one at 26.
    expect_golden_steps([this] { SetUp(); }, twin_tunnels_frame,
                        {
                            {"twin tunnels order 24", 24, 0, 1.1f, 12, 0xbb9e526f5c9f8a85},
                            {"twin tunnels order 24 sync", 24, 0, 0.9f, 4, 0xb989152b6da34d59, raise_sync},
                            {"twin tunnels order 25", 25, 0, 1.4f, 9, 0xca8288e20e52c070},
                            {"twin tunnels order 26 sync", 26, 0, 2.2f, 7, 0xd13c96174c5cab4e, raise_sync},
                            {"twin tunnels order 26", 26, 0, 1.0f, 5, 0x1a0772f7c3d3420f},
                            {"twin tunnels order 27", 27, 0, 1.7f, 10, 0x4229487f8e0ed67f},
                        },
                        FNV1A64_BASIS);
}
