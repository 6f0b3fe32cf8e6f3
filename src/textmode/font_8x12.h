// The show's own 8 x 12 code page 437 font: 256 glyphs, 12 row bytes each,
// top row first, bit 7 the leftmost pixel. Drives the grey converter's
// quadrant matching and draws cells into pictures in the recorder.
#pragma once

#include <cstdint>

constexpr int FONT_GLYPH_W = 8;
constexpr int FONT_GLYPH_H = 12;

extern const uint8_t FONT_8X12[256][FONT_GLYPH_H];
