// Tangent lens: a picture warped around a drifting centre, with a black ring.
// Owns g_tangent_*; times in ticks, the fade in channel amounts.
#pragma once

#include "core/types.h"

extern float g_tangent_time;      // scene clock, + 1 per tick
extern float g_tangent_fade;      // fade from black, 255 down by 3 per tick, unbounded
extern Pixel* g_tangent_picture;  // "green3.pcx", 256 x 256

// The warped picture into all 4000 Pixels of frame for the drift (ox, oy),
// |ox|, |oy| <= 30; the lens centre sits at (40 - trunc(ox), 25 - trunc(oy)).
void tangent_lens_draw(Pixel* frame, float ox, float oy);

void tangent_lens_load();
void tangent_lens_frame(Pixel* frame, int32_t* depth, float step);
