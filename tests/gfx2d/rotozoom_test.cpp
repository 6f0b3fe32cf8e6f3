// Rotozoomer: identity, half turn (with the tables' -65535 at 512), scaling
// and the pixels it leaves alone.
#include <gtest/gtest.h>

#include <vector>

#include "core/globals.h"
#include "gfx2d/rotozoom.h"

namespace {

constexpr Pixel UNTOUCHED = 0x00FFFFFF;

// 80 x 50, every pixel different and never UNTOUCHED: value = index + 1.
std::vector<Pixel> numbered_picture()
{
    std::vector<Pixel> p(FRAME_SIZE);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        p[i] = static_cast<Pixel>(i + 1);
    }
    return p;
}

Pixel pic(int x, int y) { return static_cast<Pixel>(y * FRAME_W + x + 1); }

class Rotozoom : public ::testing::Test {
protected:
    void SetUp() override { build_trig_tables(); }
    std::vector<Pixel> picture = numbered_picture();
    std::vector<Pixel> frame = std::vector<Pixel>(FRAME_SIZE, UNTOUCHED);
};

}  // namespace

TEST_F(Rotozoom, AngleZeroScaleOneCopies)
{
    rotozoom(picture.data(), 80, 50, 0, 1.0f, frame.data());
    EXPECT_EQ(frame, picture);
}

// cos_fx[512] is -65535, not -65536: left of and above the centre the rotated
// position rounds down one pixel further, so x < 40 reads column 79 - x and
// x >= 40 reads column 80 - x (likewise rows about 25); nothing falls outside.
TEST_F(Rotozoom, HalfTurnMirrorsAboutTheCentre)
{
    ASSERT_EQ(g_cos_fx[512], -65535);
    ASSERT_EQ(g_sin_fx[512], 0);
    rotozoom(picture.data(), 80, 50, 512, 1.0f, frame.data());
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const int sx = x >= 40 ? 80 - x : 79 - x;
            const int sy = y >= 25 ? 50 - y : 49 - y;
            ASSERT_EQ(frame[y * FRAME_W + x], pic(sx, sy)) << x << "," << y;
        }
    }
    EXPECT_EQ(frame[0], pic(79, 49));
    EXPECT_EQ(frame[FRAME_SIZE - 1], pic(1, 1));
    EXPECT_EQ(frame[25 * FRAME_W + 40], pic(40, 25));
}

TEST_F(Rotozoom, ScaleTwoWritesOnlyTheCentralBlock)
{
    rotozoom(picture.data(), 80, 50, 0, 2.0f, frame.data());
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const bool inside = x >= 20 && x <= 59 && y >= 13 && y <= 37;
            const Pixel want = inside ? pic(2 * (x - 40) + 40, 2 * (y - 25) + 25) : UNTOUCHED;
            ASSERT_EQ(frame[y * FRAME_W + x], want) << x << "," << y;
        }
    }
}

TEST_F(Rotozoom, ScaleHalfTruncatesTowardZero)
{
    rotozoom(picture.data(), 80, 50, 0, 0.5f, frame.data());
    // u = -1, 0, 1 give trunc(-0.5) = trunc(0) = trunc(0.5) = 0: three columns of picture column 40.
    for (int x = 39; x <= 41; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(frame[25 * FRAME_W + x], pic(40, 25));
    }
    EXPECT_EQ(frame[25 * FRAME_W + 38], pic(39, 25));
    EXPECT_EQ(frame[25 * FRAME_W + 42], pic(41, 25));
    EXPECT_EQ(frame[0], pic(20, 13));  // u = -40 -> -20, v = -25 -> trunc(-12.5) = -12
}
