// Text pages: seven pages of the closing text over a darkened band, then a fade to black.
#pragma once

#include <cstdint>

#include "core/types.h"

extern float g_text_time;   // tau, the page clock: +3.3 per tick, re-based at each page change
extern float g_text_dim;    // band darkening ramp, +3 per tick
extern float g_text_fade;   // final fade, +5 per tick after the last page
extern int32_t g_text_page; // 0..7; 7 once all pages are done

// The text itself is read by load_text.
void text_frame(Pixel* frame, int32_t* depth, float step);
