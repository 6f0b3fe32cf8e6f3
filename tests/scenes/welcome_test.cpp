// Welcome scroller: the polar pattern table against its formula, the strip's
// window and sway, the three flashes, and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "scenes/welcome.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_fixture.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

// Compares a scene made of a polar pattern, a scrolling strip, flashes and added pictures with
// frames worked out separately from the same source pictures. SetUpTestSuite writes and loads
// those pictures once, and these vectors keep them for the predictions. direct_pattern and
// strip_frame recompute the pattern and the strip pixel by pixel. Tests steer welcome_frame
// through its globals and the music position, and quiet_layer switches off the parts that would
// hide the one under test.
static std::vector<Pixel> g_pattern_src;
static std::vector<Pixel> g_strip_src;
static std::vector<Pixel> g_entering_src[3];

// The pattern pixel straight from the formula, with atan2 and sqrt per pixel.
static Pixel direct_pattern(int x, int y, int32_t ti)
{
    int dx = x - 40;
    int dy = y - 25;
    double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    double r = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // The clock is added before the cut to a whole number, and this order matters. For an angle
    // product of -12.53 and a clock of 20, the sum 7.47 gives 7, while cutting first would give
    // -12 + 20 = 8.
    int32_t k = trunc_i32(a * static_cast<double>(488.93842f) + ti) & 1023;
    int32_t column = trunc_i32(r + 50 * static_cast<double>(g_sin[k]));
    int32_t row = trunc_i32(a * static_cast<double>(40.744865f));
    // Both indexes wrap within the 256 x 256 picture, negative ones included: row -1 becomes 255.
    return g_pattern_src[static_cast<size_t>(((row & 255) * 256) + (column & 255))];
}

class Welcome : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // On a repeated run in the same process the buffers exist already, and the pictures of the
        // first pass stay in use.
        if (g_frame != nullptr) {
            return;
        }
        prepare_show_buffers();
        g_pattern_src = fixture_picture(256, 256, 1);
        g_strip_src = fixture_picture(WELCOME_STRIP_W, WELCOME_STRIP_H, 2);
        for (int i = 0; i < 3; ++i) {
            g_entering_src[i] = fixture_picture(80, 50, 3 + i);
        }
        ScopedDataDir dir;
        dir.write("green2.pcx", encode_pcx(256, 256, g_pattern_src));
        dir.write("welcome2.pcx", encode_pcx(WELCOME_STRIP_W, WELCOME_STRIP_H, g_strip_src));
        dir.write("entering.pcx", encode_pcx(80, 50, g_entering_src[0]));
        dir.write("entering2.pcx", encode_pcx(80, 50, g_entering_src[1]));
        dir.write("entering3.pcx", encode_pcx(80, 50, g_entering_src[2]));
        welcome_load();
    }

    void SetUp() override
    {
        g_welcome_time = 0.0f;
        g_welcome_old_fade = 0.0f;
        g_welcome_fade = 255.0f;
        // The strip starts out of sight, as its first column enters at the right edge only once
        // the scroll has passed -80.
        g_welcome_scroll = -200.0f;
        g_welcome_wave = 0.0f;
        g_welcome_flash = 0.0f;
        g_welcome_stage = 0;
        g_music_order = 21;
        g_music_row = 0;
        // Order 20 builds on what the frame already holds, so pixels left by an earlier test would
        // show up in the next.
        for (int i = 0; i < FRAME_SIZE; ++i) {
            g_frame[i] = 0;
        }
    }

    // The pattern fully faded, the strip off screen, no flash: the layer is black.
    static void quiet_layer()
    {
        // The fade loses 5 per unit of step from order 21 on, so 300 leaves room for a few steps
        // before any of the pattern could return.
        g_welcome_fade = 300.0f;
        g_welcome_scroll = -1000.0f;
        g_welcome_flash = -100.0f;
        // At stage 3 all three flashes are spent, so a test can go to order 23 without one going
        // off.
        g_welcome_stage = 3;
    }
};

TEST_F(Welcome, LoadsItsPictures)
{
    EXPECT_TRUE(asset_errors().empty());
    EXPECT_EQ(std::vector<Pixel>(g_welcome_pattern, g_welcome_pattern + 256 * 256), g_pattern_src);
    EXPECT_EQ(std::vector<Pixel>(g_welcome_strip, g_welcome_strip + WELCOME_STRIP_W * WELCOME_STRIP_H),
              g_strip_src);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::vector<Pixel>(g_welcome_entering[i], g_welcome_entering[i] + FRAME_SIZE),
                  g_entering_src[i]);
    }
}

// The per-pixel tables give exactly the direct formula for every pixel, for
// every table phase of the clock and some large clocks.
TEST_F(Welcome, PatternTableMatchesFormula)
{
    std::vector<int32_t> clocks;
    // The range covers all 1024 phases and 76 clocks beyond the wrap. Equal phases need not give
    // equal pictures: the product -12.53 is cut to -12 at clock 0, entry 1012, but at clock 1024
    // the sum 1011.47 gives entry 1011.
    for (int32_t ti = 0; ti < 1100; ++ti) {
        clocks.push_back(ti);
    }
    for (int32_t ti : {4095, 4096, 65537, 1000003, 123456789}) {
        clocks.push_back(ti);
    }
    Pixel layer[FRAME_SIZE];
    for (int32_t ti : clocks) {
        welcome_pattern(layer, ti);
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                ASSERT_EQ(layer[y * FRAME_W + x], direct_pattern(x, y, ti))
                    << "ti " << ti << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Welcome, CentrePixelReadsRowZero)
{
    Pixel layer[FRAME_SIZE];
    // The values sit on both sides of the table's end: 1023 reads the last entry, 1024 reads entry
    // 0 again and 5000 reads entry 904.
    for (int32_t ti : {0, 100, 700, 1023, 1024, 5000}) {
        SCOPED_TRACE(ti);
        welcome_pattern(layer, ti);
        // Angle 0 and distance 0: k is the clock itself, row 0.
        int32_t column = trunc_i32(50 * static_cast<double>(g_sin[ti & 1023]));
        EXPECT_EQ(layer[25 * FRAME_W + 40], g_pattern_src[static_cast<size_t>(column & 255)]);
    }
}

TEST_F(Welcome, NegativeRowsWrap)
{
    // (79, 24): dx = 39, dy = -1, a slightly negative angle gives row -1.
    double a = std::atan2(-1.0, 39.0);
    // Makes sure that the chosen pixel really has a negative row. The product is about -1.04,
    // which cutting toward zero turns into -1 and not -2.
    ASSERT_EQ(trunc_i32(a * static_cast<double>(40.744865f)), -1);
    Pixel layer[FRAME_SIZE];
    welcome_pattern(layer, 0);
    // The product of about -12.53 is cut to -12 and wraps to entry 1012.
    int32_t k = trunc_i32(a * static_cast<double>(488.93842f)) & 1023;
    int32_t column = trunc_i32(std::sqrt(39.0 * 39.0 + 1.0) + 50 * static_cast<double>(g_sin[k]));
    // Row -1 has to read row 255, the last one of the picture.
    EXPECT_EQ(layer[24 * FRAME_W + 79], g_pattern_src[static_cast<size_t>(255 * 256 + (column & 255))]);
}

// The expected frame for a black layer plus the strip at scroll column s, each
// column swayed by the formula.
static std::vector<Pixel> strip_frame(int32_t s, float wave, double t)
{
    std::vector<Pixel> out(FRAME_SIZE, 0);
    for (int x = 0; x < FRAME_W; ++x) {
        // Adding in 64 bits keeps a scroll near the 32-bit limit from overflowing before the range
        // check.
        int64_t q = static_cast<int64_t>(s) + x;
        if (q < 0 || q >= WELCOME_STRIP_W) {
            continue;
        }
        // For a wave from 0 to 1 the sway stays between 0 and 8 rows. Without a wave it is 4 in
        // every column, which puts the strip on rows 33 to 44.
        int32_t sway = trunc_i32((1 + wave * std::sin(0.1 * x + 0.04 * t)) * 4);
        for (int c = 0; c < WELCOME_STRIP_H; ++c) {
            out[static_cast<size_t>((37 + c - sway) * FRAME_W + x)] =
                g_strip_src[static_cast<size_t>(c * WELCOME_STRIP_W + q)];
        }
    }
    return out;
}

TEST_F(Welcome, StripShowsOnlyColumnsInsideTheStrip)
{
    struct Case {
        float scroll;
        int visible_columns;
    } cases[] = {
        {-80.0f, 0}, {-79.5f, 1}, {-79.0f, 1}, {-40.0f, 40}, {0.0f, 80},
        {784.0f, 80}, {800.0f, 64}, {863.0f, 1}, {864.0f, 0}, {5000.0f, 0},
    };
    // The scroll is the strip column at the left edge, cut toward zero: -79.5 becomes -79, so
    // strip column 0 shows in the last frame column. At 784 the final 80 of the 864 columns fill
    // the frame, and at 863 one is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        quiet_layer();
        g_welcome_scroll = c.scroll;
        welcome_frame(g_frame, g_depth, 0.0f);
        std::vector<Pixel> want = strip_frame(trunc_i32(c.scroll), 0.0f, 0.0);
        EXPECT_EQ(std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE), want);
        // Counting the columns that are not black checks the window without relying on
        // strip_frame.
        int columns = 0;
        for (int x = 0; x < FRAME_W; ++x) {
            bool any = false;
            for (int y = 0; y < FRAME_H; ++y) {
                any = any || g_frame[y * FRAME_W + x] != 0;
            }
            columns += any ? 1 : 0;
        }
        EXPECT_EQ(columns, c.visible_columns);
    }
}

// A clock at which some column's sine is exactly 1, so that column sways the full 8 rows.
static float clock_with_full_sway(int* column)
{
    const double two_pi = 2 * std::acos(-1.0);
    for (int x = 0; x < FRAME_W; ++x) {
        // Solves 0.1 x + 0.04 t = a quarter turn plus one full turn, where the sine peaks.
        double t0 = (two_pi / 4 + two_pi - 0.1 * x) / 0.04;
        float t = static_cast<float>(t0);
        // Rounding can put the peak a few floats away from t0, so the search starts 64 floats
        // below it and walks 128 upward.
        for (int n = 0; n < 64; ++n) {
            t = std::nextafter(t, 0.0f);
        }
        for (int n = 0; n < 128; ++n, t = std::nextafter(t, 1e9f)) {
            // Only the very top counts: a sum of 1.99 times 4 is 7.96, which is cut to 7.
            if (trunc_i32((1 + std::sin(0.1 * x + 0.04 * t)) * 4) == 8) {
                *column = x;
                return t;
            }
        }
    }
    // The column is left untouched here, so the caller's -1 shows that the search failed.
    return -1.0f;
}

TEST_F(Welcome, SwayAtFullWaveStaysOnScreen)
{
    int full_column = -1;
    float t = clock_with_full_sway(&full_column);
    ASSERT_GE(full_column, 0);
    quiet_layer();
    g_welcome_scroll = 0.0f;
    g_welcome_wave = 1.0f;
    g_welcome_time = t;
    // The step is 0 because the clock must stay exactly at the value found; the neighbouring float
    // may already miss the full sway.
    welcome_frame(g_frame, g_depth, 0.0f);
    EXPECT_EQ(std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE), strip_frame(0, 1.0f, t));

    // Rows 29..40 in the fully swayed column; some column does not sway at all (rows 37..48).
    int top = FRAME_H;
    int bottom = -1;
    int unswayed_columns = 0;
    for (int x = 0; x < FRAME_W; ++x) {
        int col_top = FRAME_H;
        for (int y = 0; y < FRAME_H; ++y) {
            // The layer is black, so each pixel that is not black belongs to the strip.
            if (g_frame[y * FRAME_W + x] != 0) {
                col_top = std::min(col_top, y);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (x == full_column) {
            EXPECT_EQ(col_top, 29);
        }
        // A column starts at row 37 when its sway is cut to 0, which holds for any sine below
        // -0.75 and needs no exact clock.
        unswayed_columns += col_top == 37 ? 1 : 0;
    }
    EXPECT_EQ(top, 29);
    EXPECT_EQ(bottom, 48);
    EXPECT_GT(unswayed_columns, 0);
}

TEST_F(Welcome, WaveGrowsFromOrder21AndStopsAtOne)
{
    struct Case {
        int order;
        float wave_before, fade_before;
        float wave_after, fade_after;
    } cases[] = {
        {20, 0.5f, 255.0f, 0.5f, 255.0f},
        {21, 0.5f, 255.0f, static_cast<float>(0.5f + 0.02 * 2), 245.0f},
        {22, 0.99f, 10.0f, 1.0f, 0.0f},
        {23, 1.0f, -50.0f, 1.0f, -60.0f},
    };
    // With a step of 2 the wave gains 0.04 and the fade loses 10, both from order 21 on. The wave
    // stops at 1, so 0.99 does not become 1.03, while the fade has no lower limit and goes on from
    // -50 to -60.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        g_music_order = c.order;
        g_welcome_wave = c.wave_before;
        g_welcome_fade = c.fade_before;
        welcome_frame(g_frame, g_depth, 2.0f);
        EXPECT_EQ(g_welcome_wave, c.wave_after);
        EXPECT_EQ(g_welcome_fade, c.fade_after);
    }
}

TEST_F(Welcome, FlashStagesPassInOrder)
{
    struct Case {
        const char* name;
        int stage, order, row;
        int want_stage;
        float want_flash;  // after a step of 1: 128 - 30 when a flash fired, else 0 - 30
    } cases[] = {
        {"before the first", 0, 23, 55, 0, -30.0f},
        {"first", 0, 23, 56, 1, 98.0f},
        {"all three in one frame", 0, 23, 62, 3, 98.0f},
        {"first to second too early", 1, 23, 58, 1, -30.0f},
        {"second", 1, 23, 59, 2, 98.0f},
        {"third", 2, 23, 63, 3, 98.0f},
        {"order 22 never flashes", 0, 22, 63, 0, -30.0f},
        {"all fired", 3, 23, 63, 3, -30.0f},
    };
    // The flashes wait for rows 56, 59 and 62 of order 23. A frame that lands on row 62 with stage
    // 0 passes all three at once, and the flash is still 128 - 30 = 98, so it is set each time and
    // not added up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_welcome_stage = c.stage;
        g_welcome_flash = 0.0f;
        g_music_order = c.order;
        g_music_row = c.row;
        welcome_frame(g_frame, g_depth, 1.0f);
        EXPECT_EQ(g_welcome_stage, c.want_stage);
        EXPECT_EQ(g_welcome_flash, c.want_flash);
    }
}

TEST_F(Welcome, FlashPicturesFollowTheRow)
{
    struct Case {
        int row;
        int picture;  // -1: none
        int stage;    // 3: no flash fires; otherwise the flash brightens by 128
    } cases[] = {
        {55, -1, 3}, {56, 0, 3}, {58, 0, 3}, {59, 1, 3}, {61, 1, 3}, {62, 2, 3}, {63, 2, 3},
        {56, 0, 0}, {62, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " stage " + std::to_string(c.stage));
        quiet_layer();
        // Replaces the stage 3 of quiet_layer, so that the cases with stage 0 and 2 set off a
        // flash at their row.
        g_welcome_stage = c.stage;
        g_music_order = 23;
        g_music_row = c.row;
        welcome_frame(g_frame, g_depth, 0.0f);
        // quiet_layer left the flash at -100. Grey 128 shows that firing sets the value; adding
        // 128 to it would give only 28.
        Pixel base = c.stage == 3 ? 0 : 0x808080u;
        for (int i = 0; i < FRAME_SIZE; ++i) {
            Pixel want = c.picture < 0 ? base : add_saturate(base, g_entering_src[c.picture][static_cast<size_t>(i)]);
            ASSERT_EQ(g_frame[i], want) << i;
        }
    }
}

TEST_F(Welcome, Order20AddsOntoTheFadedFrame)
{
    std::vector<Pixel> before = fixture_picture(80, 50, 7);
    struct Case {
        int order;
        bool kept;
    } cases[] = {{20, true}, {21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        quiet_layer();
        g_music_order = c.order;
        g_welcome_old_fade = 10.9f;
        std::copy(before.begin(), before.end(), g_frame);
        welcome_frame(g_frame, g_depth, 0.5f);
        std::vector<Pixel> want = before;
        // The fade amount is cut to a whole number, so 10.9 darkens by 10. It is used before this
        // frame raises it by 4 * 0.5.
        fade_frame(want.data(), 10);
        if (!c.kept) {
            // From order 21 on the old picture is dropped, and as the quiet layer is black nothing
            // remains. The old fade keeps rising all the same.
            want.assign(FRAME_SIZE, 0);
        }
        EXPECT_EQ(std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE), want);
        EXPECT_EQ(g_welcome_old_fade, static_cast<float>(10.9f + 4 * 0.5));
    }
}

// The scene from its start values through orders 20 to 23, over a picture.
TEST_F(Welcome, FramesAreDeterministicAndGolden)
{
    expect_golden_steps(
        [this] {
            // SetUp blacks out the frame, so it has to run before the copy. The first entry, in
            // order 20, then has a picture to fade and add onto.
            SetUp();
            const std::vector<Pixel> start = fixture_picture(80, 50, 9);
            std::copy(start.begin(), start.end(), g_frame);
        },
        welcome_frame,
        {
            {"welcome order 20", 20, 10, 1.7f, 30, 0xbf0c03db341f995f},
            {"welcome order 21", 21, 0, 1.3f, 20, 0xe01efd552b680f2f},
            {"welcome order 22", 22, 30, 2.1f, 25, 0x0dcff0ad87dde33a},
            {"welcome order 23 row 56", 23, 56, 0.6f, 2, 0x1fc1d2ac48f00970},
            {"welcome order 23 row 60", 23, 60, 0.6f, 3, 0x3e6052a62ea4443c},
            {"welcome order 23 row 63", 23, 63, 1.0f, 4, 0x3fb9d23b634d0e80},
        },
        FNV1A64_BASIS);
}
