// Text pages: band darkening, page changes, the final fade and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/text_writer.h"
#include "scenes/text_pages.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/pcx_writer.h"
#include "support/scene_env.h"

namespace {

// 43 glyphs of 5 x 5, glyph n a different pattern: pixel (r, c) lit when (n + r * 5 + c) % 3 != 0.
std::vector<Pixel> fixture_font()
{
    std::vector<Pixel> font(10 * 215, 0);
    // The glyphs are stacked in the left five of the sheet's ten columns, 43 * 5 = 215 rows, and
    // the right half stays 0. Glyphs three numbers apart share a lit pattern, so the red level 255
    // - 4n, from 255 down to 87, tells them apart.
    for (int n = 0; n < 43; ++n) {
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                if ((n + r * 5 + c) % 3 != 0) {
                    font[(5 * n + r) * 10 + c] = make_pixel(255 - 4 * n, 200, 100);
                }
            }
        }
    }
    return font;
}

// Seven pages, each line naming its page and line.
std::string fixture_text()
{
    std::string text;
    for (int p = 0; p < 7; ++p) {
        for (int l = 0; l < 5; ++l) {
            std::string line = "PAGE " + std::to_string(p) + " LINE " + std::to_string(l) + " WQ1a";
            // Pads the 18 characters to 19 with a single dot; with its line break each line takes
            // 21 bytes.
            line.resize(19, '.');
            text += line + "\r\n";
        }
    }
    return text;
}

class TextPages : public ::testing::Test {
protected:
    // Runs afresh for each test, and the golden run calls it again to get its start state. Both
    // files must be written before load_font() and load_text() read them, and a load error stops
    // the test here.
    void SetUp() override
    {
        prepare_show_buffers();
        dir.write("font.pcx", encode_pcx(10, 215, fixture_font()));
        dir.write("text2.txt", fixture_text());
        load_font();
        load_text();
        ASSERT_TRUE(asset_errors().empty());
        g_text_time = 0.0f;
        g_text_dim = 0.0f;
        g_text_fade = 0.0f;
        g_text_page = 0;
        fill(0x00646464);
        g_music_order = 31;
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

}  // namespace

TEST_F(TextPages, FirstCallDarkensTheBandByThreeSteps)
{
    text_frame(g_frame, g_depth, 2.0f);
    EXPECT_EQ(g_text_time, static_cast<float>(static_cast<double>(3.3f) * 2));
    EXPECT_EQ(g_text_dim, 6.0f);
    for (int y = 0; y < FRAME_H; ++y) {
        SCOPED_TRACE(y);
        // The band is rows 8 to 40 and text may touch rows 10 to 38, so rows 8, 9, 39 and 40 are
        // the band rows compared here. A step of 2 darkens them by 3 * 2 = 6: 100 - 6 = 94, or
        // 0x5E.
        const bool band = y >= 8 && y <= 40;
        const bool text_rows = y >= 10 && y <= 38;
        if (!text_rows) {
            for (int x = 0; x < FRAME_W; ++x) {
                ASSERT_EQ(g_frame[y * FRAME_W + x], band ? 0x005E5E5Eu : 0x00646464u) << x;
            }
        }
    }
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(g_depth[i], DEPTH_CLEAR) << i;
    }
}

TEST_F(TextPages, BandDarkensAtMostFifty)
{
    // A step of 0 holds the dim value at 500, so the cap of 50 decides: 255 - 50 = 205 (0xCD), 64
    // - 50 = 14 (0x0E), and 32 - 50 saturates to 0.
    g_text_dim = 500.0f;
    fill(0x00FF4020);
    text_frame(g_frame, g_depth, 0.0f);
    EXPECT_EQ(g_frame[8 * FRAME_W], 0x00CD0E00u);
    EXPECT_EQ(g_frame[7 * FRAME_W], 0x00FF4020u);
    EXPECT_EQ(g_frame[41 * FRAME_W], 0x00FF4020u);
}

TEST_F(TextPages, PageChangesWhenTauReaches375)
{
    struct Case {
        const char* name;
        float tau;
        int32_t page;
        float new_tau;
    } cases[] = {
        {"374.99 stays", 374.99f, 0, 374.99f},
        {"375 advances", 375.0f, 1, 13.0f},
        {"380 advances", 380.0f, 1, 32.0f},
    };
    // With a step of 0 the time moves only through the page change. Both changing cases fit 13 +
    // 3.8 * (tau - 375): 380 is 5 past the limit and gives 13 + 19 = 32.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_text_page = 0;
        g_text_time = c.tau;
        text_frame(g_frame, g_depth, 0.0f);
        EXPECT_EQ(g_text_page, c.page);
        EXPECT_FLOAT_EQ(g_text_time, c.new_tau);
        EXPECT_EQ(g_text_fade, 0.0f);
    }
    g_text_page = 0;
    g_text_time = 375.0f;
    text_frame(g_frame, g_depth, 0.0f);
    EXPECT_EQ(g_text_time, 13.0f);
}

TEST_F(TextPages, AfterTheLastPageOnlyTheFadeRuns)
{
    g_text_page = 6;
    g_text_time = 375.0f;
    g_text_dim = 10.0f;
    text_frame(g_frame, g_depth, 1.0f);  // tau 378.3: page 7, the fade starts in this frame
    EXPECT_EQ(g_text_page, 7);
    EXPECT_EQ(g_text_fade, 5.0f);
    // Band 13 + trunc(-0.6 * 0) = 13, then the whole frame fades by 5; no text anywhere.
    for (int y = 0; y < FRAME_H; ++y) {
        // Inside the band 100 - 13 - 5 = 82 (0x52), outside it 100 - 5 = 95 (0x5F).
        const Pixel want = y >= 8 && y <= 40 ? 0x00525252u : 0x005F5F5Fu;
        for (int x = 0; x < FRAME_W; ++x) {
            ASSERT_EQ(g_frame[y * FRAME_W + x], want) << x << "," << y;
        }
    }
    // The page stays 7 even when tau reaches 375 again; the band lightens as the fade grows.
    g_text_time = 400.0f;
    // The previous call darkened the frame in place, so it is filled again to let the sums below
    // start from 100.
    fill(0x00646464);
    text_frame(g_frame, g_depth, 1.0f);
    EXPECT_EQ(g_text_page, 7);
    EXPECT_EQ(g_text_fade, 10.0f);
    // Band: min(16, 50) + trunc(-0.6 * 5) = 13; fade 10.
    EXPECT_EQ(g_frame[20 * FRAME_W], 0x004D4D4Du);
    EXPECT_EQ(g_frame[0], 0x005A5A5Au);
}

// The scene over the fixture picture, which is copied in before every frame as
// the scene below would redraw it.
static void text_over_picture(Pixel* frame, int32_t* depth, float step)
{
    static const std::vector<Pixel> picture = fixture_picture();
    std::copy(picture.begin(), picture.end(), frame);
    text_frame(frame, depth, step);
}

TEST_F(TextPages, GoldenFrames)
{
    // State carries over from entry to entry. At 3.3 per unit step, tau is about 287 after the
    // first two entries and passes 375 in the 14th frame of the third, so the run ends on page 1.
    expect_golden_steps([this] { SetUp(); }, text_over_picture,
                        {
                            {"text page 0 fading in", 31, 0, 1.0f, 12, 0xb762949ab14fb24c},
                            {"text page 0 full", 31, 0, 2.5f, 30, 0x59b93d4219b940f7},
                            {"text page 0 vanishing", 31, 0, 2.0f, 20, 0x971651b895874d20},
                            {"text page 1 start", 31, 0, 1.5f, 10, 0x15b757638797946e},
                        });
    EXPECT_EQ(g_text_page, 1);
}
