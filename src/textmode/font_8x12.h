// The show's own 8 x 12 code page 437 font: 256 glyphs, 12 row bytes each,
// top row first. Pixel x (0 = leftmost) of a row is bit x of its byte, so the
// grey converter's "bits 7-4" quarters are the right half of the drawn glyph.
// Drives the grey converter's quadrant matching and draws cells into pictures
// in the recorder (use font_pixel rather than shifting the bytes by hand).
#pragma once

#include <cstdint>

constexpr int FONT_GLYPH_W = 8;
constexpr int FONT_GLYPH_H = 12;

extern const uint8_t FONT_8X12[256][FONT_GLYPH_H];

// True where glyph `code` has ink at column x (0..7, left to right), row y (0..11, top down).
inline bool font_pixel(uint8_t code, int x, int y)
{
    return ((FONT_8X12[code][y] >> x) & 1) != 0;
}
