// Lens scene: the lens map, the fades and golden frames.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/load_errors.h"
#include "scenes/lens.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

namespace {

class Lens : public ::testing::Test {
protected:
    // Also serves as the reset in the golden test, so it must put back all that the frames change,
    // either directly or through lens_load.
    void SetUp() override
    {
        prepare_show_buffers();
        dir.write("green3.pcx", encode_pcx(256, 256, fixture_texture()));
        lens_load();
        ASSERT_TRUE(asset_errors().empty());
        g_music_order = 9;
        g_music_row = 0;
    }
    ScopedDataDir dir;
};

int32_t map_at(int row, int col) { return g_lens_map[row * FRAME_W + col]; }

}  // namespace

// An entry is an offset into a 256 by 256 texture, with the row shift in the high byte and the
// column shift in the low byte. Negative shifts wrap modulo 256: -10 becomes 246 and -17 becomes
// 239.
TEST_F(Lens, MapEntries)
{
    struct Case {
        const char* name;
        int row, col;
        int32_t want;
    } cases[] = {
        {"centre", 25, 40, 0},
        {"row 25 column 50", 25, 50, 30},
        {"top-left corner", 0, 0, (14 << 8) | 23},
        {"bottom-right corner: -10 and -17 wrapped", 49, 79, (246 << 8) | 239},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_at(c.row, c.col), c.want);
    }
}

TEST_F(Lens, FirstFrameIsBlackAndDepthIsCleared)
{
    // White beforehand, so black pixels can only come from the frame itself.
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_frame[i] = 0x00FFFFFF;
    }
    lens_frame(g_frame, g_depth, 1.0f);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(g_frame[i], 0u) << i;
        ASSERT_EQ(g_depth[i], DEPTH_CLEAR) << i;
    }
    EXPECT_EQ(g_lens_fade_in, 245.0f);
    EXPECT_EQ(g_lens_phase, 3.0f);
}

TEST_F(Lens, UnfadedFrameReadsTheTextureThroughTheMap)
{
    // Below zero the picture is not faded at all, and a step of 0 keeps the phase at its start, so
    // the expected texel can be computed exactly.
    g_lens_fade_in = -1.0f;
    lens_frame(g_frame, g_depth, 0.0f);  // Q = 0: dx = trunc(80 cos 1) = 43, dy = 0
    const std::vector<Pixel> tex = fixture_texture();
    for (int i = 0; i < FRAME_SIZE; ++i) {
        // The shift is added to the whole entry, so a column overflow carries into the row. The
        // bottom-right entry, row 246 column 239, plus 43 reads row 247 column 26. The mask wraps
        // the sum inside the 65536 texels.
        ASSERT_EQ(g_frame[i], tex[(g_lens_map[i] + 43) & 0xFFFF]) << i;
    }
}

TEST_F(Lens, FadeOutFollowsTheRowLateInOrderTen)
{
    // From row 32 of order 10 the value grows by about 0.0344 a row: 16 rows give 140, 29 give
    // 254, and 30 give 262, past full, so it is not clamped at 1. Order 9 row 40 shows that the
    // row alone does not start it.
    struct Case {
        int order, row;
        int want;  // trunc(g_lens_fade_out * 255)
    } cases[] = {
        {9, 40, 0}, {10, 31, 0}, {10, 32, 0}, {10, 48, 140}, {10, 61, 254}, {10, 62, 262},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared for each case, so a 0 or a larger value cannot be left over from the case
        // before.
        g_lens_fade_out = 0.0f;
        g_music_order = c.order;
        g_music_row = c.row;
        lens_frame(g_frame, g_depth, 1.0f);
        EXPECT_EQ(static_cast<int>(g_lens_fade_out * 255.0), c.want);
    }
}

TEST_F(Lens, GoldenFrames)
{
    // State carries over from one entry to the next, so changing the order, step or count of one
    // entry also changes the checksums after it.
    expect_golden_steps([this] { SetUp(); }, lens_frame,
                        {
                            {"lens order 9 a", 9, 0, 5.0f, 1, 0xf557777c2d247183},
                            {"lens order 9 b", 9, 10, 10.0f, 1, 0x601d523d7835a73d},
                            {"lens order 9 c", 9, 20, 17.5f, 1, 0x855898366aac5133},
                            {"lens order 10 row 40", 10, 40, 3.0f, 1, 0x66b55afc62676823},
                            {"lens order 10 row 50", 10, 50, 1.25f, 1, 0xb98bc20ff3da2548},
                        });
}
