// Welcome scroller over a polar pattern, with three closing flashes.
// Owns g_welcome_*; levels are channel amounts 0..255, times in ticks.
#pragma once

#include <cstdint>

#include "core/types.h"

constexpr int WELCOME_STRIP_W = 864;
constexpr int WELCOME_STRIP_H = 12;

extern float g_welcome_time;      // scene clock, + 14 per tick
extern float g_welcome_old_fade;  // fade of the incoming frame, + 4 per tick, unbounded
extern float g_welcome_fade;      // fade of the own layer, 255 down by 5 per tick from order 21
extern float g_welcome_scroll;    // strip column at screen column 0, from -200, + 3 per tick
extern float g_welcome_wave;      // sway amplitude 0..1, + 0.02 per tick from order 21
extern float g_welcome_flash;     // layer brightening, 128 at each flash, - 30 per tick
extern int32_t g_welcome_stage;   // flashes fired so far, 0..3

extern Pixel* g_welcome_pattern;      // "green2.pcx", 256 x 256
extern Pixel* g_welcome_strip;        // "welcome2.pcx", 864 x 12
extern Pixel* g_welcome_entering[3];  // "entering.pcx", "entering2.pcx", "entering3.pcx", 80 x 50

// Polar pattern for the truncated scene clock ti into layer (a Frame), from the
// tables welcome_load builds.
void welcome_pattern(Pixel* layer, int32_t ti);

void welcome_load();
void welcome_frame(Pixel* frame, int32_t* depth, float step);
