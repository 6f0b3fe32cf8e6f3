// Wavy picture wipe.
#pragma once

#include <cstdint>

#include "core/types.h"

extern Pixel* g_wipe_picture;  // 80 x 50 "17408.pcx"
extern float g_wipe_wave;      // wave phase W, +6 per tick
extern float g_wipe_front;     // wipe position V, +1.5 per tick
extern float g_wipe_fade;      // fade-out level, from the music row late in order 12

// Loads the picture and sets the start state.
void wipe_load();
void wipe_frame(Pixel* frame, int32_t* depth, float step);
