// Texture tunnel: the layers' E values, the red/green exchange, the wipe with
// its transparent yellow, the spin-out and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "scenes/tube.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

namespace {

// The fixture picture with a block of transparent yellow and a yellow row.
std::vector<Pixel> picture_with_yellow()
{
    std::vector<Pixel> p = fixture_picture();
    for (int y = 10; y < 20; ++y) {
        for (int x = 30; x < 60; ++x) {
            p[y * FRAME_W + x] = TUBE_TRANSPARENT;
        }
    }
    for (int x = 0; x < FRAME_W; ++x) {
        p[40 * FRAME_W + x] = TUBE_TRANSPARENT;
    }
    return p;
}

class Tube : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepare_show_buffers();
        dir.write("tavrin3.pcx", encode_pcx(FRAME_W, FRAME_H, picture_with_yellow()));
        dir.write("green11.pcx", encode_pcx(256, 256, fixture_texture()));
        tube_load();
        ASSERT_TRUE(asset_errors().empty());
        g_music_order = 4;
        g_music_row = 0;
    }
    std::vector<Pixel> frame_copy() const { return std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE); }
    ScopedDataDir dir;
};

}  // namespace

TEST_F(Tube, TextureRedAndGreenAreExchanged)
{
    const std::vector<Pixel> tex = fixture_texture();
    for (int i = 0; i < TEX_PIXELS; ++i) {
        const Pixel p = tex[i];
        ASSERT_EQ(g_tube_texture[i], make_pixel(pixel_g(p), pixel_r(p), pixel_b(p))) << i;
    }
}

TEST_F(Tube, FirstFrameLayersUseHalfAndWholePhase)
{
    // A texture that spells out its coordinates: red = column / 2, green = row / 2.
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            g_tube_texture[row * 256 + col] = make_pixel(col / 2, row / 2, 0);
        }
    }
    // step 10: phase 15, E = 7 for the first layer and 15 for the second. At row 25, column 79
    // the tunnel coordinates are q = trunc(-15000 / 110) = -136 and k = trunc(pi * -81.48973f) = -256.
    tube_frame(g_frame, g_depth, 10.0f);
    EXPECT_EQ(g_tube_phase, 15.0f);
    EXPECT_EQ(g_frame[25 * FRAME_W + 79], make_pixel((7 + 136) / 2 + (15 + 136) / 2, 7 / 2 + 15 / 2, 0));
    // Order 4 leaves the wipe alone.
    EXPECT_EQ(g_tube_reveal, 0.0f);
    EXPECT_EQ(g_tube_spin, 0.0f);
}

TEST_F(Tube, TransparentYellowNeverShows)
{
    tube_frame(g_frame, g_depth, 1.0f);
    const std::vector<Pixel> tunnel = frame_copy();

    tube_load();
    g_tube_reveal = 1000.0f;  // u = 1 everywhere
    g_music_order = 5;
    tube_frame(g_frame, g_depth, 1.0f);
    const std::vector<Pixel> pic = picture_with_yellow();
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(g_frame[i], pic[i] == TUBE_TRANSPARENT ? tunnel[i] : pic[i]) << i;
    }
    EXPECT_EQ(g_tube_reveal, 1002.0f);
}

TEST_F(Tube, WipeStartsAtTheLeftEdge)
{
    g_music_order = 5;
    tube_frame(g_frame, g_depth, 1.0f);
    const std::vector<Pixel> wiped = frame_copy();
    tube_load();
    g_music_order = 4;
    tube_frame(g_frame, g_depth, 1.0f);
    // R = 0: u = -0.5 sin(0.2f m + 0.3f l) - 0.1 m, positive only in the first columns.
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 10; x < FRAME_W; ++x) {
            ASSERT_EQ(wiped[y * FRAME_W + x], g_frame[y * FRAME_W + x]) << x << "," << y;
        }
    }
    int changed = 0;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        changed += wiped[i] != g_frame[i];
    }
    EXPECT_GT(changed, 0);
}

TEST_F(Tube, SpinOutStartsAtRowElevenOfOrderSix)
{
    g_music_order = 6;
    g_music_row = 10;
    tube_frame(g_frame, g_depth, 1.0f);
    EXPECT_EQ(g_tube_spin, 0.0f);
    const std::vector<Pixel> still = frame_copy();

    // Same inputs with the spin at 0: the rotozoom and fade give the frame back unchanged.
    tube_load();
    g_music_order = 5;
    g_music_row = 10;
    tube_frame(g_frame, g_depth, 1.0f);
    EXPECT_EQ(frame_copy(), still);

    g_music_order = 6;
    g_music_row = 11;
    tube_frame(g_frame, g_depth, 2.0f);
    EXPECT_EQ(g_tube_spin, 60.0f);
    // The fade is trunc(60 * 1.0200001f) = 61: no channel above 255 - 61.
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const Pixel p = g_frame[i];
        ASSERT_LE(std::max({pixel_r(p), pixel_g(p), pixel_b(p)}), 255 - 61) << i;
    }
    // 0.42 seconds later (step 8.4 ticks: spin 312) the frame is black.
    tube_frame(g_frame, g_depth, 8.4f);
    EXPECT_EQ(frame_copy(), std::vector<Pixel>(FRAME_SIZE, 0));
}

TEST_F(Tube, GoldenFrames)
{
    expect_golden_steps([this] { SetUp(); }, tube_frame,
                        {
                            {"tube order 4", 4, 30, 1.3f, 10, 0x8258a0da40d0dade},
                            {"tube order 5 wipe", 5, 20, 2.2f, 15, 0x4324b022fab18c3d},
                            {"tube order 6 before spin", 6, 5, 1.0f, 5, 0xc53aca8f3e3135dc},
                            {"tube order 6 spinning", 6, 12, 0.25f, 3, 0x4fa8d7833906d139},
                        });
}
