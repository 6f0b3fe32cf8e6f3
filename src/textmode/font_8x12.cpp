// The 8 x 12 code page 437 font (placeholder: blank glyphs).
#include "textmode/font_8x12.h"

const uint8_t FONT_8X12[256][FONT_GLYPH_H] = {};
