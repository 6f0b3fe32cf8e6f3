// Deforming pole: the fade-in over the previous picture, clearing from order
// 13, saturating channel sums, the fade-out, and golden frames.
// Regenerate the golden values with TAVRIN_PRINT_GOLDEN=1.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "scenes/pole.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/model_fixtures.h"
#include "support/scene_env.h"

namespace {

uint8_t grey200(int, int)
{
    return 200;
}

uint8_t grey128(int, int)
{
    return 128;
}

uint8_t stripes(int x, int y)
{
    return static_cast<uint8_t>((x * 3 + y * 5) & 0xff);
}

// A sphere stretched five times along y: a pole 150 units long.
FixtureMesh pole_mesh()
{
    FixtureMesh m = make_sphere(15.0f, 10, 10);
    for (auto& p : m.points) {
        p[1] *= 5.0f;
    }
    return m;
}

class PoleTest : public ::testing::Test {
protected:
    void load(uint8_t (*texture)(int, int), bool grey)
    {
        prepare_show_buffers();
        clear_asset_errors();
        ScopedDataDir dir;
        dir.write("tolppa.3ds", make_3ds({pole_mesh()}));
        dir.write("envi4.pcx", make_indexed_pcx(256, 256, texture, grey));
        keep_model(g_pole_model);
        keep_model(g_pole_reference);
        keep_alive(g_pole_texture);
        pole_load();
        ASSERT_TRUE(asset_errors().empty());
        g_pole_time = 0.0f;
        g_pole_fade_out = 0.0f;
    }

    void SetUp() override { load(stripes, false); }

    static void frame_at(int32_t order, int32_t row, Pixel fill)
    {
        std::fill(g_frame, g_frame + FRAME_SIZE, fill);
        g_music_order = order;
        g_music_row = row;
        pole_frame(g_frame, g_depth, 1.0f);
    }

    static long count(Pixel p) { return std::count(g_frame, g_frame + FRAME_SIZE, p); }
};

}  // namespace

TEST_F(PoleTest, AtRow36ThePoleAddsNothing)
{
    frame_at(12, 36, 0x102030u);
    EXPECT_EQ(count(0x102030u), FRAME_SIZE);
}

TEST_F(PoleTest, AtRow50TheLayerIsFadedBy152)
{
    load(grey200, true);
    frame_at(12, 50, 0);
    EXPECT_GT(count(0x303030u), 100);  // 200 - 152
    EXPECT_EQ(count(0x303030u) + count(0), FRAME_SIZE);
}

TEST_F(PoleTest, FromOrder13ThePictureIsCleared)
{
    load(grey200, true);
    frame_at(13, 0, 0x123456u);
    EXPECT_EQ(count(0x123456u), 0);
    EXPECT_GT(count(0xC8C8C8u), 100);
    EXPECT_EQ(count(0xC8C8C8u) + count(0), FRAME_SIZE);
}

TEST_F(PoleTest, ChannelSumsSaturateSeparately)
{
    load(grey128, true);
    const Pixel below = make_pixel(64, 128, 192);
    frame_at(12, 64, below);  // fade-in amount 0 at row 64
    const Pixel sum = make_pixel(192, 255, 255);
    EXPECT_GT(count(sum), 100);
    EXPECT_EQ(count(sum) + count(below), FRAME_SIZE);
}

TEST_F(PoleTest, FadeOutDuringOrder15)
{
    load(grey200, true);
    frame_at(15, 7, 0);
    EXPECT_EQ(g_pole_fade_out, static_cast<float>(7 * static_cast<double>(0.071428575f)));
    EXPECT_GT(count(0x494949u), 100);  // 200 - 127
    EXPECT_EQ(count(0x494949u) + count(0), FRAME_SIZE);
    frame_at(15, 14, 0);
    EXPECT_EQ(count(0), FRAME_SIZE);
}

// Order 12 row 36 to order 15 row 13, the previous scene's picture stands in as
// a gradient during order 12; checksums at chosen frames.
// Frame f: order 12 from row 36 to order 15 row 12, two rows per frame; in
// order 12 the picture below is redrawn first, as the wipe would.
static void pole_show_frame(int f)
{
    const int position = 18 + f;  // in steps of two rows from order 12 row 0
    const int order = 12 + position / 32;
    const int row = position % 32 * 2;
    if (order == 12) {
        paint_picture_below();
    }
    g_music_order = order;
    g_music_row = row;
    pole_frame(g_frame, g_depth, f % 2 ? 1.5f : 0.5f);
}

TEST_F(PoleTest, GoldenFramesAndDeterminism)
{
    expect_golden_frames([this] { load(stripes, false); }, pole_show_frame,
                         {
                             {"pole frame 10", 10, 0x0dfffbb5a5daa427ULL},
                             {"pole frame 30", 30, 0xff7965c90cf1fb00ULL},
                             {"pole frame 70", 70, 0xdfe93e4fa366dbd0ULL},
                             {"pole frame 84", 84, 0x121708e0d9f0d4eeULL},
                         },
                         FNV1A64_BASIS);
}
