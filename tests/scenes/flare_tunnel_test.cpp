// Flare tunnel: the point layout and motion, the trail, the lens overlay, the
// gain schedule and golden frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/blit.h"
#include "scenes/flare_tunnel.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

namespace {

// A mask that removes a lot of red in the left half only.
std::vector<Pixel> fixture_mask()
{
    std::vector<Pixel> m(FRAME_SIZE);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        m[i] = (i % FRAME_W) < 40 ? make_pixel(200, 10, 0) : 0;
    }
    return m;
}

// Sprite B: the fixture glow with blue and red exchanged, so the two sprites differ.
std::vector<Pixel> fixture_sprite_b()
{
    std::vector<Pixel> s = fixture_sprite();
    for (Pixel& p : s) {
        p = make_pixel(pixel_b(p), pixel_g(p), pixel_r(p));
    }
    return s;
}

class FlareTunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepare_show_buffers();
        dir.write("flare2.pcx", encode_pcx(32, 32, fixture_sprite_b()));
        dir.write("flare3.pcx", encode_pcx(32, 32, fixture_sprite()));
        dir.write("vrom.pcx", encode_pcx(FRAME_W, FRAME_H, fixture_picture()));
        dir.write("layer.pcx", encode_pcx(FRAME_W, FRAME_H, fixture_mask()));
        flare_tunnel_load();
        ASSERT_TRUE(asset_errors().empty());
        g_music_order = 0;
        g_music_row = 0;
    }
    void fill(Pixel p)
    {
        for (int i = 0; i < FRAME_SIZE; ++i) {
            g_frame[i] = p;
        }
    }
    ScopedDataDir dir;
};

const Mesh& mesh() { return g_tunnel_model.meshes[0]; }

}  // namespace

TEST_F(FlareTunnel, LoaderBuildsTenPointRings)
{
    ASSERT_EQ(g_tunnel_model.mesh_count, 1);
    ASSERT_EQ(mesh().vertex_count, TUNNEL_POINTS);
    struct Case {
        int i;
        int32_t x, y;
        float z;
    } cases[] = {
        {0, 0, 20, 0.0f},      // a = 0
        {1, 11, 16, 0.0f},     // a = 0.6283: 20 sin = 11.75, 20 cos = 16.18
        {5, 0, -19, 0.0f},     // a = 3.1415: 20 sin = 0.0018, 20 cos = -19.99999
        {13, 19, -6, 40.0f},   // ring 1, a = 1.8849
        {999, -11, 16, 3960.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(mesh().x[c.i], c.x);
        EXPECT_EQ(mesh().y[c.i], c.y);
        EXPECT_EQ(g_tunnel_z[c.i], c.z);
    }
    EXPECT_EQ(g_tunnel_time, 0.0f);
    EXPECT_EQ(g_flare_gain, 1.0f);
    EXPECT_EQ(g_tunnel_fade, 255.0f);
    EXPECT_EQ(g_overlay_gain, 0.0f);
}

TEST_F(FlareTunnel, PointsFlyAndWrapByTheIntegerRemainder)
{
    flare_tunnel_frame(g_frame, g_depth, 2.0f);
    EXPECT_EQ(g_tunnel_time, 2.0f);
    EXPECT_EQ(g_tunnel_z[0], 16.0f);
    EXPECT_EQ(mesh().z[0], 16 - 4000);
    EXPECT_EQ(g_tunnel_z[990], 3976.0f);
    EXPECT_EQ(mesh().z[990], -24);
    // Ring 99 reaches the viewer after 3 more ticks and starts again far away;
    // the accumulator itself keeps growing.
    flare_tunnel_frame(g_frame, g_depth, 3.0f);
    EXPECT_EQ(g_tunnel_z[990], 4000.0f);
    EXPECT_EQ(mesh().z[990], -4000);
    // Ring 0 at T = 5: x = trunc(10 sin(0.15) + 20 wx sin 0), wx for ring 0 = 1 + 0.2 sin(cos 0).
    EXPECT_EQ(mesh().x[0], trunc_i32(10 * std::sin(0.03 * 5.0)));
    EXPECT_EQ(mesh().y[0], 33);  // 10 cos(0.15) + 20 (1 + 0.2 sin 1) = 9.89 + 23.37
}

TEST_F(FlareTunnel, OrderZeroTrailsTheOldFrameAndFadesTheOverlayIn)
{
    fill(0x00FFFFFF);
    flare_tunnel_frame(g_frame, g_depth, 100.0f);
    // The flare layer is faded by 255, the overlay gain is still 0: only 0.8f * 255 = 204 is left.
    EXPECT_EQ(std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE), std::vector<Pixel>(FRAME_SIZE, 0x00CCCCCC));
    EXPECT_FLOAT_EQ(g_overlay_gain, 0.2f);
    EXPECT_EQ(g_flare_gain, 1.0f);  // 1 * 1.1, clamped
    flare_tunnel_frame(g_frame, g_depth, 1000.0f);
    EXPECT_EQ(g_overlay_gain, 1.0f);
    // The corner (0, 0) is not shifted by the lens: 163 + trunc(overlay * 0.2).
    const Pixel o = fixture_picture()[0];
    EXPECT_EQ(g_frame[0], make_pixel(163 + static_cast<int>(pixel_r(o) * static_cast<double>(0.2f)),
                                     163 + static_cast<int>(pixel_g(o) * static_cast<double>(0.2f)),
                                     163 + static_cast<int>(pixel_b(o) * static_cast<double>(0.2f))));
}

TEST_F(FlareTunnel, LensOverlayShiftsRightAndDownOnly)
{
    g_music_order = 3;
    g_overlay_gain = 1.0f;
    flare_tunnel_frame(g_frame, g_depth, 1.0f);  // from black; flare layer faded by 255
    const std::vector<Pixel> pic = fixture_picture();
    EXPECT_EQ(g_frame[0], pic[0]);
    // Every pixel shows the overlay at (u, v) with x <= u <= 79 and y <= v <= 49; the picture's
    // red grows with the column and green with the row, so neither may be smaller than here.
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const Pixel p = g_frame[y * FRAME_W + x];
            const Pixel here = pic[y * FRAME_W + x];
            ASSERT_GE(pixel_r(p), pixel_r(here)) << x << "," << y;
            ASSERT_GE(pixel_g(p), pixel_g(here)) << x << "," << y;
            ASSERT_EQ(pixel_b(p), 0x20) << x << "," << y;
        }
    }
    // The centre moves most: up to 10 columns and 15 rows.
    const Pixel centre = g_frame[25 * FRAME_W + 40];
    EXPECT_LE(pixel_r(centre), pixel_r(pic[25 * FRAME_W + 50]));
}

TEST_F(FlareTunnel, GainSchedule)
{
    struct Case {
        const char* name;
        int order, row;
        float flare_before, overlay_before, step;
        float flare_after, overlay_after, fade_after;
    } cases[] = {
        {"order 0 overlay rises", 0, 0, 1.0f, 0.5f, 10.0f, 1.0f, 0.52f, 255.0f},
        {"order 0 overlay capped", 0, 0, 1.0f, 0.999f, 10.0f, 1.0f, 1.0f, 255.0f},
        {"order 1 flares rise", 1, 0, 0.5f, 0.5f, 10.0f, 0.5555f, 0.44f, 235.0f},
        {"order 2 overlay floor", 2, 0, 0.0f, 0.01f, 10.0f, 0.0055f, 0.0f, 235.0f},
        {"order 3 row 31 keeps", 3, 31, 0.5f, 0.0f, 1.0f, 0.55f, 0.0f, 255.0f},
        {"order 3 row 32 restarts", 3, 32, 0.1f, 0.0f, 1.0f, 1.0f, 0.0f, 255.0f},
        {"order 3 row 40", 3, 40, 1.0f, 0.0f, 1.0f, 0.77f, 0.0f, 255.0f},
        {"order 3 row 58", 3, 58, 1.0f, 0.0f, 1.0f, 0.0275f, 0.0f, 255.0f},
        {"order 3 row 59 zero", 3, 59, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 255.0f},
        {"order 17 forced to 1", 17, 0, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 255.0f},
        {"order 19 kept", 19, 0, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_music_order = c.order;
        g_music_row = c.row;
        g_flare_gain = c.flare_before;
        g_overlay_gain = c.overlay_before;
        g_tunnel_fade = 255.0f;
        flare_tunnel_frame(g_frame, g_depth, c.step);
        EXPECT_FLOAT_EQ(g_flare_gain, c.flare_after);
        EXPECT_FLOAT_EQ(g_overlay_gain, c.overlay_after);
        EXPECT_EQ(g_tunnel_fade, c.fade_after);
    }
}

TEST_F(FlareTunnel, FadeHasNoFloor)
{
    g_music_order = 1;
    g_tunnel_fade = 1.0f;
    flare_tunnel_frame(g_frame, g_depth, 2.0f);
    EXPECT_EQ(g_tunnel_fade, -3.0f);
    flare_tunnel_frame(g_frame, g_depth, 2.0f);
    EXPECT_EQ(g_tunnel_fade, -7.0f);
}

TEST(FlareForDepth, SizeAndGainFollowTheDepth)
{
    const float twelfth = 0.083333336f;
    struct Case {
        int32_t depth;
        float flare_gain;
        int32_t size;
        float gain;
    } cases[] = {
        {-449, 1.0f, 1, static_cast<float>(1 * static_cast<double>(twelfth))},  // e = 1
        {-450, 1.0f, 1, 0.0f},                                                 // e = 0: not drawn
        {-1000, 1.0f, 1, static_cast<float>(-36 * static_cast<double>(twelfth))},
        {-300, 1.0f, 10, static_cast<float>(10 * static_cast<double>(twelfth))},
        {-299, 1.0f, 10, static_cast<float>(11 * static_cast<double>(twelfth))},  // e = 11, size stays 10
        {-284, 1.0f, 10, static_cast<float>(12 * static_cast<double>(twelfth))},  // full brightness
        {-16, 1.0f, 10, static_cast<float>(29 * static_cast<double>(twelfth))},   // -16 / 15 = -1
        {-1, 0.5f, 10, static_cast<float>(30 * 0.5 * static_cast<double>(twelfth))},
        {-360, 0.0f, 6, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const FlareSprite f = flare_for_depth(c.depth, c.flare_gain);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.gain, c.gain);
    }
    EXPECT_GE(flare_for_depth(-284, 1.0f).gain, 1.0f);
    EXPECT_LT(flare_for_depth(-285, 1.0f).gain, 1.0f);
}

TEST_F(FlareTunnel, GoldenFramesWithoutFlares)
{
    // Order 0: the flare layer is faded by 255, so only the trail and the overlay show.
    expect_golden_steps(
        [this] {
            SetUp();
            fill(0x00406080);
        },
        flare_tunnel_frame,
        {
            {"flare order 0 a", 0, 0, 25.0f, 20, 0x1c6a123542b34182},
            {"flare order 0 b", 0, 0, 25.0f, 20, 0x1c61b3b572c673d1},
        });
}

// Runs one frame and tells whether the projector filled in the depths.
static bool projector_ready()
{
    flare_tunnel_frame(g_frame, g_depth, 1.0f);
    for (int i = 0; i < TUNNEL_POINTS; ++i) {
        if (mesh().depth[i] != 0) {
            return true;
        }
    }
    return false;
}

TEST_F(FlareTunnel, FlaresLandOnTheirProjectedPoints)
{
    g_music_order = 3;
    g_tunnel_fade = -1.0f;  // below zero: the layer is not faded at all
    ASSERT_TRUE(projector_ready()) << "the point projector filled in no depths";
    for (int i = 0; i < TUNNEL_POINTS; ++i) {
        ASSERT_EQ(mesh().depth[i], mesh().z[i]) << i;  // no turn about x or y: depth is z
    }
    // The layer left in g_scratch is exactly the sprites of the near points.
    std::vector<Pixel> layer(FRAME_SIZE, 0);
    const std::vector<Pixel> sprite = fixture_sprite();
    int drawn = 0;
    for (int i = 0; i < TUNNEL_POINTS; ++i) {
        if (mesh().depth[i] < 0) {
            const FlareSprite f = flare_for_depth(mesh().depth[i], 1.0f);
            blit_add_scaled(sprite.data(), layer.data(), 32, 32, f.size, f.size, mesh().screen_x[i],
                            mesh().screen_y[i], f.gain);
            drawn += f.gain > 0;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(std::vector<Pixel>(g_scratch, g_scratch + FRAME_SIZE), layer);
}

TEST_F(FlareTunnel, TrailOfTwoFullChannelsIs254)
{
    g_music_order = 3;
    g_tunnel_fade = -1.0f;
    fill(0x00FFFFFF);
    ASSERT_TRUE(projector_ready()) << "the point projector filled in no depths";
    // trunc(0.8f * 255) = 204 plus trunc(0.19999999f * layer): 50 for a full channel, not 51.
    int full = 0;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int layer_r = pixel_r(g_scratch[i]);
        ASSERT_EQ(pixel_r(g_frame[i]), 204 + static_cast<int>(layer_r * static_cast<double>(1.0f - 0.8f)))
            << i;
        full += layer_r == 255;
        if (layer_r == 255) {
            EXPECT_EQ(pixel_r(g_frame[i]), 254);
        }
    }
    EXPECT_GT(full, 0);
}

TEST_F(FlareTunnel, GoldenFramesWithFlares)
{
    g_music_order = 1;
    ASSERT_TRUE(projector_ready()) << "the point projector filled in no depths";
    expect_golden_steps(
        [this] {
            SetUp();
            g_music_order = 1;
            flare_tunnel_frame(g_frame, g_depth, 1.0f);  // the frame projector_ready runs
        },
        flare_tunnel_frame,
        {
            {"flare order 1 fading in", 1, 10, 3.0f, 40, 0x78b07eb5ce7d580b},
            {"flare order 3 full", 3, 20, 1.5f, 30, 0xd97bef5ed11acb13},
            {"flare order 3 row 40", 3, 40, 1.0f, 10, 0x9eb281f37124a1d6},
            {"flare order 17 mask", 17, 5, 2.0f, 25, 0x32a15d0c152bf90d},
            {"flare order 19", 19, 50, 1.2f, 25, 0x9c90fde931108eb8},
        });
}
