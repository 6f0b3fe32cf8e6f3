// Scaled sprite blitters: a small picture scaled to w x h (16.16 steps),
// centred on (cx, cy), added to a Frame. Source value 0 is transparent.
#pragma once

#include <cstdint>

#include "core/types.h"

// Adds src * gain (gain <= 0 or NaN draws nothing, above 1 acts as 1), saturating.
void blit_add_scaled(const Pixel* src, Pixel* dst, int32_t src_w, int32_t src_h, int32_t w,
                     int32_t h, int32_t cx, int32_t cy, float gain);

// Adds src at full strength where depth >= depth_buffer entry (signed); never writes depth.
void blit_add_scaled_depth(const Pixel* src, Pixel* dst, int32_t src_w, int32_t src_h,
                           int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t depth,
                           const int32_t* depth_buffer);
