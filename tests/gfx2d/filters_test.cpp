// Frame filters: clamps of fade and brighten, and the blur's exact floors.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/globals.h"
#include "gfx2d/filters.h"

// A pseudo-random pixel with every channel different.
static Pixel make_pixel_for_test(int i)
{
    // Unsigned multiplication wraps by definition, so the same index gives the same pixel on every
    // run. The shift folds high bits into the low channels, and the mask leaves the top byte zero.
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    return (h ^ (h >> 13)) & 0x00FFFFFFu;
}

class FiltersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static storage keeps g_scratch valid after a fixture object is destroyed. Only the frame
        // is reset for each test; the scratch contents carry over.
        static Pixel scratch[FRAME_SIZE];
        g_scratch = scratch;
        frame.assign(FRAME_SIZE, 0);
    }
    std::vector<Pixel> frame;
};

TEST_F(FiltersTest, FadeAndBrightenAmounts)
{
    // A negative amount returns the frame untouched, top byte included, while 0 still processes it
    // and clears that byte. Large amounts must be clamped, not cut to a byte: 300 would become 44
    // and leave white at 0xD3, not black.
    struct Case {
        const char* name;
        void (*filter)(Pixel*, int32_t);
        int32_t amount;
        Pixel in, out;
    } cases[] = {
        {"fade -1 leaves all", fade_frame, -1, 0xFF102030, 0xFF102030},
        {"fade INT_MIN leaves all", fade_frame, INT32_MIN, 0x00102030, 0x00102030},
        {"fade 300 blacks out", fade_frame, 300, 0x00FFFFFF, 0},
        {"fade 16", fade_frame, 16, 0x00102030, 0x00001020},
        {"fade 0 clears the top byte", fade_frame, 0, 0xAB102030, 0x00102030},
        {"brighten 255 whites out", brighten_frame, 255, 0x00000000, 0x00FFFFFF},
        {"brighten 0 clears the top byte", brighten_frame, 0, 0xFF123456, 0x00123456},
        {"brighten 16", brighten_frame, 16, 0x00F0F8FF, 0x00FFFFFF},
        {"brighten -5 leaves all", brighten_frame, -5, 0xFF000000, 0xFF000000},
        {"brighten 1000 acts as 255", brighten_frame, 1000, 0x00010203, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.assign(FRAME_SIZE, c.in);
        c.filter(frame.data(), c.amount);
        // The first and last pixels together catch a loop that starts late or stops early.
        EXPECT_EQ(frame[0], c.out);
        EXPECT_EQ(frame[FRAME_SIZE - 1], c.out);
    }
}

TEST_F(FiltersTest, BlurOfOneColourIsUnchanged)
{
    // The weights add up to the divisor, 4 + 4 = 8 inside and 3 + 3 = 6 on the edges, so a flat
    // colour survives only if the sum is divided once. Dividing each term first would turn 50 into
    // 4 * 6 + 25 = 49.
    frame.assign(FRAME_SIZE, 0x00C86432);
    blur_frame(frame.data());
    for (int i = 0; i < FRAME_SIZE; ++i) {
        ASSERT_EQ(frame[i], 0x00C86432u) << i;
    }
}

TEST_F(FiltersTest, BlurOfAWhiteInteriorPixel)
{
    const int c = 20 * FRAME_W + 30;
    frame[c] = 0x00FFFFFF;
    blur_frame(frame.data());
    // The centre keeps 4 * 255 / 8 = 127, each direct neighbour gets 255 / 8 = 31, and diagonal
    // neighbours have no weight at all.
    EXPECT_EQ(frame[c], 0x007F7F7Fu);
    for (int n : {c - 1, c + 1, c - FRAME_W, c + FRAME_W}) {
        EXPECT_EQ(frame[n], 0x001F1F1Fu) << n;
    }
    EXPECT_EQ(frame[c - FRAME_W - 1], 0u);
}

TEST_F(FiltersTest, BlurOnTheTopRow)
{
    frame[40] = 0x00FFFFFF;
    blur_frame(frame.data());
    EXPECT_EQ(frame[40], 0x007F7F7Fu);
    // Edge pixels have three neighbours and divide by 6, so the sides get 255 / 6 = 42. The pixel
    // below is an interior one and gets 255 / 8 = 31.
    EXPECT_EQ(frame[39], 0x002A2A2Au);
    EXPECT_EQ(frame[41], 0x002A2A2Au);
    EXPECT_EQ(frame[40 + FRAME_W], 0x001F1F1Fu);
}

TEST_F(FiltersTest, BlurKeepsChannelsApartAndCornersUntouched)
{
    // Distinct channels per pixel: a carry between channels would show.
    for (int i = 0; i < FRAME_SIZE; ++i) {
        frame[i] = make_pixel_for_test(i);
    }
    // The expected values need the unblurred neighbours, which blur_frame overwrites in place.
    std::vector<Pixel> before = frame;
    blur_frame(frame.data());
    for (int i : {0, FRAME_W - 1, (FRAME_H - 1) * FRAME_W, FRAME_SIZE - 1}) {
        EXPECT_EQ(frame[i], before[i]);
    }
    // Check every pixel against the channel formulas.
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            bool corner = (x == 0 || x == FRAME_W - 1) && (y == 0 || y == FRAME_H - 1);
            // Skipping corners first keeps every read below inside the frame: in the y == 0
            // branch, for example, x can then only be 1 to 78.
            if (corner) {
                continue;
            }
            Pixel want = 0;
            for (int sh = 0; sh < 24; sh += 8) {
                auto ch = [&](int xx, int yy) { return static_cast<int>((before[yy * FRAME_W + xx] >> sh) & 0xff); };
                int v;
                if (y > 0 && y < FRAME_H - 1 && x > 0 && x < FRAME_W - 1) {
                    // The sum can reach 8 * 255 = 2040, which needs an int. Dividing it whole
                    // gives the exact floor.
                    v = (ch(x - 1, y) + ch(x + 1, y) + ch(x, y - 1) + ch(x, y + 1) + 4 * ch(x, y)) / 8;
                } else if (y == 0) {
                    v = (ch(x - 1, y) + ch(x + 1, y) + ch(x, y + 1) + 3 * ch(x, y)) / 6;
                } else if (y == FRAME_H - 1) {
                    v = (ch(x - 1, y) + ch(x + 1, y) + ch(x, y - 1) + 3 * ch(x, y)) / 6;
                } else if (x == 0) {
                    v = (ch(x, y - 1) + ch(x, y + 1) + ch(x + 1, y) + 3 * ch(x, y)) / 6;
                } else {
                    v = (ch(x, y - 1) + ch(x, y + 1) + ch(x - 1, y) + 3 * ch(x, y)) / 6;
                }
                want |= static_cast<Pixel>(v) << sh;
            }
            ASSERT_EQ(frame[y * FRAME_W + x], want) << x << "," << y;
        }
    }
}
