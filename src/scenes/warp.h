// Warped rotozoom with a masked picture.
// Owns g_warp_*; levels are channel amounts 0..255, times in ticks.
#pragma once

#include <cstdint>

#include "core/types.h"

extern Pixel* g_warp_texture;  // "green13.pcx", 256 x 256
extern Pixel* g_warp_picture;  // "bw4.pcx", 80 x 50
extern Pixel* g_warp_mask;     // "akkaa.pcx", 80 x 50, red channel weighs the picture

extern float g_warp_time;           // scene clock, + 1 per tick
extern float g_warp_flash;          // white flash, 255 down by 11 per tick
extern bool g_warp_flash_rearmed;   // the second flash (first frame after order 28) fired
extern float g_warp_fade;           // fade to black in order 28, 0..1 from row 40

void warp_load();
void warp_frame(Pixel* frame, int32_t* depth, float step);
