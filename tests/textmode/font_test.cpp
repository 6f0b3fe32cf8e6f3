// The 8 x 12 font: the fixed glyphs and the bit order of a row byte.
#include <gtest/gtest.h>

#include "textmode/font_8x12.h"

namespace {

int ink(uint8_t code)
{
    int n = 0;
    for (int y = 0; y < FONT_GLYPH_H; ++y) {
        for (int x = 0; x < FONT_GLYPH_W; ++x) {
            n += font_pixel(code, x, y) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

TEST(Font8x12, FixedGlyphs)
{
    const uint8_t a[FONT_GLYPH_H] = {0x00, 0x0C, 0x1E, 0x33, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x33, 0x00, 0x00};
    for (int y = 0; y < FONT_GLYPH_H; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(FONT_8X12['A'][y], a[y]);
        EXPECT_EQ(FONT_8X12[219][y], 0xFF);
        EXPECT_EQ(FONT_8X12[177][y], (y % 2 == 0) ? 0xAA : 0x55);
        EXPECT_EQ(FONT_8X12[' '][y], 0x00);
    }
}

// Pixel x is bit x: the half blocks and the slashes show which way a row reads.
TEST(Font8x12, BitZeroIsTheLeftmostPixel)
{
    for (int y = 0; y < FONT_GLYPH_H; ++y) {
        EXPECT_TRUE(font_pixel(221, 0, y));   // left half block
        EXPECT_FALSE(font_pixel(221, 7, y));
        EXPECT_FALSE(font_pixel(222, 0, y));  // right half block
        EXPECT_TRUE(font_pixel(222, 7, y));
    }
    // '/' rises to the right: its top row has ink further right than its bottom row.
    EXPECT_TRUE(font_pixel('/', 7, 2));
    EXPECT_TRUE(font_pixel('/', 0, 9));
    EXPECT_FALSE(font_pixel('/', 0, 2));
    EXPECT_TRUE(font_pixel('\\', 0, 2));
    EXPECT_FALSE(font_pixel('\\', 7, 2));
    // 'L': the stem on the left, nothing on the right until the base.
    EXPECT_TRUE(font_pixel('L', 1, 5));
    EXPECT_FALSE(font_pixel('L', 5, 5));
}

TEST(Font8x12, EveryVisibleCharacterHasInk)
{
    for (int code = 1; code < 256; ++code) {
        if (code == 32 || code == 255) {
            continue;
        }
        SCOPED_TRACE(code);
        EXPECT_GT(ink(static_cast<uint8_t>(code)), 0);
    }
    EXPECT_EQ(ink(0), 0);
    EXPECT_EQ(ink(255), 0);
}
