// Bitmap text writer: 5 x 5 glyphs for codes 0x30..0x5A from "font.pcx"
// (10 pixels wide, glyph n at rows 5n..5n+4), pages of five lines of 19
// characters plus CR LF from "data/text2.txt", fading in byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"

constexpr int TEXT_PAGE_BYTES = 105;  // 5 lines of 19 characters + CR LF
constexpr int TEXT_PAGES = 7;

extern Pixel* g_font;    // 10 x 215
extern uint8_t* g_text;  // the file's bytes followed by one zero byte
extern size_t g_text_size;  // the file's length, without the zero byte

void load_font();
void load_text();

// Draws one page starting at text (x0: pen start column, y0: top row of line 1) at time t.
void draw_text(const uint8_t* text, int32_t x0, int32_t y0, Pixel* frame, float t);
