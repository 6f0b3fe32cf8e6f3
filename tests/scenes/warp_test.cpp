// Warped rotozoom: the T = 0 picture, the masked picture in order 28 only,
// the two flashes, the row-driven fade and golden frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "scenes/warp.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_fixture.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

// Draws single frames of a warped scene and compares them with pixels predicted from the same
// pictures the scene loaded. SetUpTestSuite makes the pictures, keeps them in these vectors and
// loads them through files. Each test then sets the global clock, flash, fade and music position,
// calls warp_frame and reads g_frame and the globals back. SetUp puts the start values back before
// each test, and quiet replaces them where the flashes would cover the picture.
static std::vector<Pixel> g_texture_src;
static std::vector<Pixel> g_picture_src;
static std::vector<Pixel> g_mask_src;

static std::vector<Pixel> frame_copy()
{
    return std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE);
}

class Warp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A repeated run in the same process finds the buffers in place and goes on with the
        // pictures and vectors of its first pass.
        if (g_frame != nullptr) {
            return;
        }
        prepare_show_buffers();
        g_texture_src = fixture_picture(256, 256, 31);
        g_picture_src = fixture_picture(80, 50, 32);
        g_mask_src = fixture_mask(80, 50);
        // The three files have to be written before warp_load looks for them, and dir stays in
        // scope until the load is done.
        ScopedDataDir dir;
        dir.write("green13.pcx", encode_pcx(256, 256, g_texture_src));
        dir.write("bw4.pcx", encode_pcx(80, 50, g_picture_src));
        dir.write("akkaa.pcx", encode_pcx(80, 50, g_mask_src));
        warp_load();
    }

    void SetUp() override
    {
        g_warp_time = 0.0f;
        g_warp_flash = 255.0f;
        g_warp_flash_rearmed = false;
        g_warp_fade = 0.0f;
        g_music_order = 28;
        g_music_row = 0;
    }

    // Both flashes spent: the plain texture (and picture in order 28).
    static void quiet(float time, int order, int row)
    {
        g_warp_time = time;
        // A negative flash alone is not enough: with the flag still false, order 33 would set the
        // flash back and cover the picture in white.
        g_warp_flash = -1.0f;
        g_warp_flash_rearmed = true;
        g_warp_fade = 0.0f;
        g_music_order = order;
        g_music_row = row;
    }
};

TEST_F(Warp, LoadsItsPictures)
{
    EXPECT_TRUE(asset_errors().empty());
    EXPECT_EQ(std::vector<Pixel>(g_warp_texture, g_warp_texture + 256 * 256), g_texture_src);
    EXPECT_EQ(std::vector<Pixel>(g_warp_picture, g_warp_picture + FRAME_SIZE), g_picture_src);
    EXPECT_EQ(std::vector<Pixel>(g_warp_mask, g_warp_mask + FRAME_SIZE), g_mask_src);
}

// At T = 0: no rotation, centre (30, 0), zoom 2, so row = trunc(m y) and
// column = trunc(m x) with m = 0.04 r (0.5 sin(0.1 (x + y)) + 1).
TEST_F(Warp, TimeZeroPicture)
{
    quiet(0.0f, 33, 0);
    warp_frame(g_frame, g_depth, 0.0f);
    // x and y count from the middle of the frame, so column 0 is x = -40 and row 0 is y = -25.
    for (int y = -25; y < 25; ++y) {
        for (int x = -40; x < 40; ++x) {
            double r = std::sqrt((x - 30.0) * (x - 30.0) + y * y);
            double m = 0.04 * r * (0.5 * std::sin(0.1 * (x + y)) + 1);
            // The product is cut toward zero first and wrapped second. At x = 30, y = 10, r is 10
            // and m is about 0.2486, which gives row 2 and column 7. At x = -40, y = 0, m is about
            // 3.86, and column -154 wraps to 102.
            int32_t row = trunc_i32(m * y) & 255;
            int32_t column = trunc_i32(m * x) & 255;
            ASSERT_EQ(g_frame[(y + 25) * FRAME_W + x + 40], g_texture_src[static_cast<size_t>(row * 256 + column)])
                << x << "," << y;
        }
    }
    // The wandering centre itself, frame column 70, row 25: distance 0 reads texel (0, 0).
    EXPECT_EQ(g_frame[25 * FRAME_W + 70], g_texture_src[0]);
}

TEST_F(Warp, FirstFramesOfOrders28And33AreWhite)
{
    const std::vector<Pixel> white(FRAME_SIZE, 0xffffffu);
    warp_frame(g_frame, g_depth, 0.5f);
    EXPECT_EQ(frame_copy(), white);
    // The flash loses 11 per unit of step, so a step of 0.5 takes 5.5 from 255.
    EXPECT_EQ(g_warp_flash, 249.5f);

    // This flash is spent, and the flag is still false, so the white frame below can only come
    // from order 33 setting it off again.
    g_warp_flash = -30.0f;
    g_music_order = 33;
    warp_frame(g_frame, g_depth, 0.5f);
    EXPECT_EQ(frame_copy(), white);
    EXPECT_TRUE(g_warp_flash_rearmed);
}

TEST_F(Warp, SecondFlashFiresOnce)
{
    g_warp_flash = -20.0f;
    struct Case {
        int order;
        float flash_after;  // step 1: lowered by 11 each frame, back to 255 - 11 once
        bool rearmed_after;
    } cases[] = {
        {28, -31.0f, false}, {33, 244.0f, true}, {34, 233.0f, true}, {37, 222.0f, true},
    };
    // The cases form one sequence: flash and flag carry over from one to the next, so their order
    // matters. From -20 the flash goes to -31, order 33 lifts it to 255 - 11 = 244, and then it
    // only falls, to 233 and 222.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        g_music_order = c.order;
        warp_frame(g_frame, g_depth, 1.0f);
        EXPECT_EQ(g_warp_flash, c.flash_after);
        EXPECT_EQ(g_warp_flash_rearmed, c.rearmed_after);
    }
}

TEST_F(Warp, PictureShowsThroughTheMaskOnlyInOrder28)
{
    quiet(123.25f, 33, 0);
    warp_frame(g_frame, g_depth, 0.0f);
    // Kept as the background for the blend below, which is drawn at the same clock, so that the
    // two frames differ only by the picture.
    std::vector<Pixel> texture_only = frame_copy();

    quiet(123.25f, 28, 0);
    warp_frame(g_frame, g_depth, 0.0f);
    int black = 0, white = 0;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        int m = pixel_r(g_mask_src[static_cast<size_t>(i)]);
        Pixel t = texture_only[static_cast<size_t>(i)];
        Pixel p = g_picture_src[static_cast<size_t>(i)];
        // The red channel of the mask is the weight of the picture. For m = 255 the product lies a
        // little above 1, and narrowing it to float gives exactly 1, so l becomes 0.
        double w = static_cast<float>(m * static_cast<double>(0.003921569f));
        double l = 1 - w;
        // Both shares are cut to whole numbers before they are added, so a blend can come out one
        // lower than its sources: at m = 128, two values of 101 give 50 + 50 = 100.
        Pixel want = make_pixel(trunc_i32(pixel_r(t) * l) + trunc_i32(pixel_r(p) * w),
                                trunc_i32(pixel_g(t) * l) + trunc_i32(pixel_g(p) * w),
                                trunc_i32(pixel_b(t) * l) + trunc_i32(pixel_b(p) * w));
        ASSERT_EQ(g_frame[i], want) << i;
        if (m == 0) {
            ASSERT_EQ(g_frame[i], t) << i;
            ++black;
        } else if (m == 255) {
            ASSERT_EQ(g_frame[i], p) << i;
            ++white;
        }
    }
    // Without these counts a mask lacking pure black or pure white would pass with the exact
    // checks above never reached.
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);

    for (int order : {34, 37}) {
        SCOPED_TRACE(order);
        quiet(123.25f, order, 10);
        warp_frame(g_frame, g_depth, 0.0f);
        EXPECT_EQ(frame_copy(), texture_only);
    }
}

TEST_F(Warp, Order28FadesFromRow40)
{
    quiet(50.0f, 28, 0);
    warp_frame(g_frame, g_depth, 0.0f);
    std::vector<Pixel> unfaded = frame_copy();
    struct Case {
        int order, row;
        float fade_before, fade_after;
        int amount;  // -1: no fade
    } cases[] = {
        {28, 39, 0.3f, 0.3f, 76}, {28, 40, 0.3f, 0.0f, 0},   {28, 45, 0.0f, 0.25f, 63},
        {28, 50, 0.0f, 0.5f, 127}, {28, 60, 0.0f, 1.0f, 255}, {28, 63, 0.0f, static_cast<float>(23 * 0.05), 255},
        {33, 50, 0.7f, 0.7f, -1},
    };
    // From row 40 the fade is 0.05 per row past 40, whatever it was before: row 45 gives 0.25, and
    // 0.25 * 255 is cut to 63. Row 39 keeps the old 0.3 and still darkens by 76. Row 63 reaches
    // 1.15, which must look the same as a full 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.row));
        quiet(50.0f, c.order, c.row);
        g_warp_fade = c.fade_before;
        warp_frame(g_frame, g_depth, 0.0f);
        EXPECT_EQ(g_warp_fade, c.fade_after);
        // The unfaded frame was drawn in order 28 with the picture in it, so it is no reference
        // for order 33, where just the fade value is checked.
        if (c.order == 28) {
            std::vector<Pixel> want = unfaded;
            fade_frame(want.data(), c.amount);
            EXPECT_EQ(frame_copy(), want);
        }
    }
}

// The scene from its start values through order 28 and orders 33 to 37.
TEST_F(Warp, FramesAreDeterministicAndGolden)
{
    // SetUp serves as the reset to the start values. The entries climb in order and row as the
    // music does, so the fade after row 40 comes before the second flash of order 33.
    expect_golden_steps([this] { SetUp(); }, warp_frame,
                        {
                            {"warp order 28", 28, 0, 1.2f, 6, 0x27f04b09b9139ef9},
                            {"warp order 28 row 30", 28, 30, 1.5f, 10, 0x0b96298e3a454017},
                            {"warp order 28 row 47", 28, 47, 0.7f, 3, 0xe9c6a68af7883d6c},
                            {"warp order 33", 33, 0, 1.1f, 4, 0x2e403a0093841068},
                            {"warp order 35", 35, 20, 2.3f, 20, 0x95fef679d9d09b1b},
                            {"warp order 37", 37, 100, 0.9f, 5, 0x29e01eaf0c24e145},
                        },
                        FNV1A64_BASIS);
}
