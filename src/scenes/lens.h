// Lens over a drifting texture.
#pragma once

#include <cstdint>

#include "core/types.h"

extern Pixel* g_lens_texture;  // 256 x 256 "green3.pcx"
extern int32_t* g_lens_map;    // 4000 texture offsets: row byte << 8 | column byte
extern float g_lens_phase;     // +3 per tick
extern float g_lens_fade_in;   // 255 down by 10 per tick, no floor
extern float g_lens_fade_out;  // 0..1.03, from the music row late in order 10

// Loads the texture, builds the lens map and sets the start state.
void lens_load();
void lens_frame(Pixel* frame, int32_t* depth, float step);
