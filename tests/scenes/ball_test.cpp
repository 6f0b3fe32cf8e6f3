// Deforming ball: beats, spin, exit, distance, the first frame's fade, and
// golden frames over orders 7 and 8 with a fixture sphere and texture.
// Regenerate the golden values with TAVRIN_PRINT_GOLDEN=1.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/globals.h"
#include "core/load_errors.h"
#include "scenes/ball.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/model_fixtures.h"
#include "support/scene_env.h"

namespace {

// Squares of 16 by 16 pixels. Where the column and row squares differ in parity, the value rises
// with x from 40 to 167; elsewhere it falls with y from 200 to 137. So (0, 0) gives 200 and (16,
// 0) gives 56.
uint8_t checker(int x, int y)
{
    return static_cast<uint8_t>(((x >> 4) ^ (y >> 4)) & 1 ? 40 + (x & 127) : 200 - (y & 63));
}

// The same value everywhere, so the brightness of a drawn pixel does not depend on which texel it
// hits.
uint8_t white(int, int)
{
    return 255;
}

class BallTest : public ::testing::Test {
protected:
    // May run several times in one test: SetUp calls it, and a test can call it again for another
    // texture or a fresh start. The data directory object lives only until this returns, so later
    // frames must do with what ball_load has read.
    void load(bool white_texture = false)
    {
        prepare_show_buffers();
        clear_asset_errors();
        ScopedDataDir dir;
        dir.write("pallo.3ds", make_3ds({make_sphere(20.0f, 8, 12)}));
        dir.write("envi3.pcx", white_texture ? make_indexed_pcx(256, 256, white, true)
                                             : make_indexed_pcx(256, 256, checker));
        // These run before ball_load, while the globals still hold whatever an earlier load left
        // in them.
        keep_model(g_ball_model);
        keep_model(g_ball_reference);
        keep_alive(g_ball_texture);
        ball_load();
        ASSERT_TRUE(asset_errors().empty());
        // Every value that the frames carry forward is set by hand, so a second load starts the
        // animation from exactly the same state.
        g_ball_time = 0.0f;
        g_ball_distance = 100.0f;
        g_ball_beat_state = 0;
        g_ball_pulse = 0.0f;
        g_ball_spin = 0.0f;
        g_ball_exit = 0.0f;
        g_ball_fade = 255.0f;
    }

    void SetUp() override { load(); }

    static void frame_at(int32_t order, int32_t row, float step = 1.0f)
    {
        g_music_order = order;
        g_music_row = row;
        ball_frame(g_frame, g_depth, step);
    }
};

}  // namespace

TEST_F(BallTest, FirstFrameIsFadedBy251)
{
    load(true);
    frame_at(7, 0);
    const Pixel most = *std::max_element(g_frame, g_frame + FRAME_SIZE);
    // One tick lowers the fade from 255 to 251, and the lowered value is subtracted in the same
    // frame: a full channel keeps 255 - 251 = 4.
    EXPECT_EQ(most, 0x040404u);
    EXPECT_GT(std::count(g_frame, g_frame + FRAME_SIZE, 0x040404u), 200);
    EXPECT_EQ(g_ball_fade, 251.0f);
}

TEST_F(BallTest, BeatStates)
{
    // Each state waits for one beat: state 0 for order 7 row 32, state 1 for order 8, state 2 for
    // row 32 of order 8. A late frame may pass two beats at once, but the pulse is set, not added
    // up, so spin and pulse end the same as after one.
    struct Case {
        const char* name;
        int32_t state, order, row;
        int32_t state_after;
        bool beat;
    } cases[] = {
        {"first beat", 0, 7, 32, 1, true},
        {"order 8 in state 0 fires nothing", 0, 8, 0, 0, false},
        {"second beat", 1, 8, 0, 2, true},
        {"second and third at once", 1, 8, 40, 3, true},
        {"waiting for row 32", 2, 8, 31, 2, false},
        {"third beat", 2, 8, 32, 3, true},
        {"no more beats", 3, 8, 40, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ball_beat_state = c.state;
        g_ball_pulse = 0.0f;
        g_ball_spin = 0.0f;
        frame_at(c.order, c.row);
        EXPECT_EQ(g_ball_beat_state, c.state_after);
        EXPECT_EQ(g_ball_spin, c.beat ? 40.0f : 0.0f);
        EXPECT_EQ(g_ball_pulse, c.beat ? 0.95f : 0.0f);
    }
}

TEST_F(BallTest, SpinSlowsAsThePulseDecays)
{
    frame_at(7, 32);
    // The beat sets the pulse to 1. Each tick then adds 40 times the pulse to the spin and takes
    // 0.05 off the pulse: 40, + 38 = 78, + 36 = 114, + 34 = 148. After four ticks the pulse is 1 -
    // 0.2 = 0.8.
    const float expected[] = {40.0f, 78.0f, 114.0f, 148.0f};
    EXPECT_NEAR(g_ball_spin, expected[0], 1e-4);
    for (int i = 1; i < 4; ++i) {
        frame_at(7, 32 + i);
        EXPECT_NEAR(g_ball_spin, expected[i], 1e-4) << i;
    }
    EXPECT_NEAR(g_ball_pulse, 0.8f, 1e-6);
}

TEST_F(BallTest, ExitAndDistance)
{
    frame_at(7, 0);
    EXPECT_EQ(g_ball_distance, 104.0f);  // the projection saw 102
    // A nonzero start shows that the exit is added to, not set: 3 + 16 = 19. Row 54 comes before
    // the exit begins and leaves it alone.
    g_ball_exit = 3.0f;
    frame_at(8, 63);
    EXPECT_EQ(g_ball_exit, 19.0f);  // (63 - 55) * 2
    frame_at(8, 54);
    EXPECT_EQ(g_ball_exit, 19.0f);
    // At 4 a frame, a hundred frames would add 400, so ending on 280 proves the upper limit.
    for (int i = 0; i < 100; ++i) {
        frame_at(7, 1);
    }
    EXPECT_EQ(g_ball_distance, 280.0f);
}

// Frame f of orders 7 and 8, a row per frame; every third frame takes 1.25
// ticks, the others 0.75.
static void ball_show_frame(int f)
{
    // Frame 70 is order 8 row 6, after the second beat; frame 120 is order 8 row 56, where the
    // exit has begun.
    g_music_order = 7 + f / 64;
    g_music_row = f % 64;
    ball_frame(g_frame, g_depth, f % 3 == 0 ? 1.25f : 0.75f);
}

TEST_F(BallTest, GoldenFramesAndDeterminism)
{
    // The reset passed here is the full load, so a run does not inherit time, spin or distance
    // from an earlier one.
    expect_golden_frames([this] { load(); }, ball_show_frame,
                         {
                             {"ball frame 0", 0, 0xf50e6eefe0071f88ULL},
                             {"ball frame 20", 20, 0x23008114c59166a4ULL},
                             {"ball frame 70", 70, 0x4ea74fd71c249fbaULL},
                             {"ball frame 120", 120, 0xaba93b60614ce185ULL},
                         },
                         FNV1A64_BASIS);
}
