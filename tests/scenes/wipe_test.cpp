// Wavy picture wipe: black start, the reveal ramp, the fade-out and golden frames.
#include <gtest/gtest.h>

#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "scenes/wipe.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

namespace {

// Checks a wipe that reveals a picture behind a wavy edge and later fades it out, using the
// globals g_wipe_front, g_wipe_wave and g_wipe_fade as its state. SetUp runs before each test: it
// writes the picture, loads it and sets the music to order 11. dir is a member, so its file lasts
// as long as the test.
class Wipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepare_show_buffers();
        dir.write("17408.pcx", encode_pcx(FRAME_W, FRAME_H, fixture_picture()));
        wipe_load();
        ASSERT_TRUE(asset_errors().empty());
        g_music_order = 11;
        g_music_row = 0;
    }
    ScopedDataDir dir;
};

}  // namespace

TEST_F(Wipe, FirstFrameIsBlackAndDepthIsCleared)
{
    // Starts from white, so that the black found below must have been written by wipe_frame.
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_frame[i] = 0x00FFFFFF;
    }
    wipe_frame(g_frame, g_depth, 1.0f);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(g_frame[i], 0u) << i;
        ASSERT_EQ(g_depth[i], DEPTH_CLEAR) << i;
    }
    EXPECT_EQ(g_wipe_wave, 6.0f);
    EXPECT_EQ(g_wipe_front, 1.5f);
}

TEST_F(Wipe, FarFrontShowsThePictureWhole)
{
    // a = 0.02 (V - 10 s - x - 15) >= 1 everywhere once V >= 79 + 75.
    g_wipe_front = 160.0f;
    wipe_frame(g_frame, g_depth, 1.0f);
    const std::vector<Pixel> pic = fixture_picture();
    EXPECT_EQ(std::vector<Pixel>(g_frame, g_frame + FRAME_SIZE), pic);
}

TEST_F(Wipe, WithoutWaveOnlyTheFrontMovesTheEdge)
{
    // Step 0 keeps W at 0: s = sin(0.1f V + 0.25 y). Row 0, V = 40: s = sin(4.0000001) = -0.7568,
    // a = 0.8 - 0.02 (-7.568 + x + 15): 0.6514 at column 0, 0.4514 at column 10.
    g_wipe_front = 40.0f;
    wipe_frame(g_frame, g_depth, 0.0f);
    // Each channel is scaled and then cut: 5, 3 and 32 times 0.6514 are 3.26, 1.95 and 20.8.
    EXPECT_EQ(g_frame[0], make_pixel(3, 1, 20));    // picture (5, 3, 32)
    EXPECT_EQ(g_frame[10], make_pixel(16, 1, 14));  // picture (37, 3, 32)
}

TEST_F(Wipe, FadeOutFollowsTheRowLateInOrderTwelve)
{
    struct Case {
        int order, row;
        int want;  // trunc(g_wipe_fade * 255)
    } cases[] = {
        {11, 50, 0}, {12, 35, 0}, {12, 36, 0}, {12, 40, 54}, {12, 50, 191}, {12, 55, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Clearing the fade first means that a 0 in the result was not left by the case before.
        // The 259 at row 55 shows that the fade may go past 1.
        g_wipe_fade = 0.0f;
        g_music_order = c.order;
        g_music_row = c.row;
        wipe_frame(g_frame, g_depth, 1.0f);
        EXPECT_EQ(static_cast<int>(g_wipe_fade * 255.0), c.want);
    }
}

TEST_F(Wipe, GoldenFrames)
{
    // SetUp is also the reset here, so it loads the picture again besides setting the music
    // position.
    expect_golden_steps([this] { SetUp(); }, wipe_frame,
                        {
                            {"wipe order 11 early", 11, 10, 2.0f, 12, 0x4e591679c8750933},
                            {"wipe order 11 late", 11, 50, 3.5f, 10, 0x6ecff55afb850be0},
                            {"wipe order 12 row 20", 12, 20, 1.0f, 20, 0x1fb482227d476589},
                            {"wipe order 12 row 44", 12, 44, 2.5f, 4, 0x4e942d485818c393},
                        });
}
