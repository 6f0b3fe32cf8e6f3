// Tangent lens: the lens table against the formula over every coordinate the
// drift can reach, the lens centre, wrapping, the drift, the fade-in and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "scenes/tangent_lens.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_fixture.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

static std::vector<Pixel> g_picture_src;

// The lens pixel straight from the formula, with sqrt and tan per pixel; *q_out gets |tan|.
static Pixel direct_lens(int c, int r, float ox, float oy, double* q_out)
{
    int x = c + trunc_i32(ox) - 40;
    int y = r + trunc_i32(oy) - 25;
    double s = std::sqrt(7925.0);
    double d = std::sqrt(static_cast<double>(x * x + y * y));
    double q = std::fabs(std::tan(d * static_cast<double>(3.1415f) / s));
    double l = 1 + q;
    int32_t u = trunc_i32(0.8 * x * l - 8 * static_cast<double>(ox)) & 255;
    int32_t v = trunc_i32(0.8 * y * l - 8 * static_cast<double>(oy)) & 255;
    int32_t dark = clamp_channel(trunc_i32(35 * q));
    *q_out = q;
    return sub_saturate(g_picture_src[static_cast<size_t>(v * 256 + u)], make_pixel(dark, dark, dark));
}

static std::vector<Pixel> frame_copy()
{
    return std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE);
}

class TangentLens : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (g_frame != nullptr) {
            return;
        }
        prepare_show_buffers();
        g_picture_src = fixture_picture(256, 256, 41);
        ScopedDataDir dir;
        dir.write("green3.pcx", encode_pcx(256, 256, g_picture_src));
        tangent_lens_load();
    }

    void SetUp() override
    {
        g_tangent_time = 0.0f;
        g_tangent_fade = 255.0f;
    }
};

TEST_F(TangentLens, LoadsItsPicture)
{
    EXPECT_TRUE(asset_errors().empty());
    EXPECT_EQ(std::vector<Pixel>(g_tangent_picture, g_tangent_picture + 256 * 256), g_picture_src);
}

// Drifts of -30 and 30 in x, and -30, 0 and 30 in y, together visit every lens
// coordinate the table holds; the fractional drifts check the subtraction
// before truncating.
TEST_F(TangentLens, TableMatchesFormula)
{
    struct Drift {
        float ox, oy;
    } drifts[] = {
        {-30.0f, -30.0f}, {-30.0f, 0.0f},   {-30.0f, 30.0f},  {30.0f, -30.0f},  {30.0f, 0.0f},
        {30.0f, 30.0f},   {-29.7f, 12.3f}, {0.2f, -0.2f},    {17.9f, 29.99f}, {-0.6f, -29.3f},
    };
    Pixel frame[FRAME_SIZE];
    double max_q = 0;
    for (const Drift& dr : drifts) {
        tangent_lens_draw(frame, dr.ox, dr.oy);
        for (int r = 0; r < FRAME_H; ++r) {
            for (int c = 0; c < FRAME_W; ++c) {
                double q = 0;
                ASSERT_EQ(frame[r * FRAME_W + c], direct_lens(c, r, dr.ox, dr.oy, &q))
                    << dr.ox << "," << dr.oy << " at " << c << "," << r;
                max_q = std::max(max_q, q);
            }
        }
    }
    // The ring is reached, and |tan| stays far from overflowing the coordinates.
    EXPECT_GT(max_q, 255.0 / 35);
    EXPECT_LT(max_q, 700.0);
}

TEST_F(TangentLens, LensCentreIsUndarkened)
{
    struct Case {
        float ox, oy;
        int u, v;
    } cases[] = {
        {12.7f, -3.2f, (-101) & 255, 25},  // trunc(-101.6), trunc(25.6)
        {0.2f, 0.2f, 255, 255},            // trunc(-1.6) = -1 wraps to 255
        {0.0f, 0.0f, 0, 0},
        {-30.0f, -20.0f, 240, 160},        // centre at (70, 45)
    };
    Pixel frame[FRAME_SIZE];
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ox) + "," + std::to_string(c.oy));
        tangent_lens_draw(frame, c.ox, c.oy);
        int col = 40 - trunc_i32(c.ox);
        int row = 25 - trunc_i32(c.oy);
        EXPECT_EQ(frame[row * FRAME_W + col], g_picture_src[static_cast<size_t>(c.v * 256 + c.u)]);
    }
}

TEST_F(TangentLens, FrameDrawsTheDriftAndFades)
{
    struct Case {
        float time, fade;
        int amount;
    } cases[] = {{100.0f, -1.0f, -1}, {100.0f, 100.9f, 100}, {731.5f, 255.0f, 255}, {5.0f, 3.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        g_tangent_time = c.time;
        g_tangent_fade = c.fade;
        for (int i = 0; i < FRAME_SIZE; ++i) {
            g_frame[i] = 0xff00ff00u ^ static_cast<Pixel>(i);  // the old picture has no influence
        }
        tangent_lens_frame(g_frame, g_depth, 0.0f);
        std::vector<Pixel> want(FRAME_SIZE);
        tangent_lens_draw(want.data(), static_cast<float>(30 * std::cos(0.04 * c.time)),
                          static_cast<float>(30 * std::sin(0.02 * c.time)));
        fade_frame(want.data(), c.amount);
        EXPECT_EQ(frame_copy(), want);
    }
}

TEST_F(TangentLens, FadesInFromBlack)
{
    tangent_lens_frame(g_frame, g_depth, 1.0f);
    EXPECT_EQ(frame_copy(), std::vector<Pixel>(FRAME_SIZE, 0));
    EXPECT_EQ(g_tangent_fade, 252.0f);
    EXPECT_EQ(g_tangent_time, 1.0f);
    for (int i = 0; i < 84; ++i) {
        tangent_lens_frame(g_frame, g_depth, 1.0f);
    }
    EXPECT_EQ(g_tangent_fade, 0.0f);
}

// The scene from its start values through a run of frames of varying steps.
TEST_F(TangentLens, FramesAreDeterministicAndGolden)
{
    expect_golden_steps([this] { SetUp(); }, tangent_lens_frame,
                        {
                            {"tangent lens 5 frames", 29, 0, 1.0f, 5, 0xd0f29c3b248ddf8a},
                            {"tangent lens 25 frames", 29, 0, 2.5f, 20, 0x696aebd393045482},
                            {"tangent lens 65 frames", 29, 0, 3.3f, 40, 0x199dace68b02e096},
                            {"tangent lens 165 frames", 29, 0, 1.7f, 100, 0xd8d3d3f99b586f10},
                            {"tangent lens 225 frames", 29, 0, 5.0f, 60, 0x337d847174bf3e25},
                        },
                        FNV1A64_BASIS);
}
