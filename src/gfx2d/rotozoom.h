// Rotozoomer: paints a Frame with a picture turned about the frame centre
// (40, 25) by a table angle (1024 per turn, 16.16 tables) and scaled.
#pragma once

#include <cstdint>

#include "core/types.h"

// Pixels whose source falls outside the picture keep their value. scale 1: one to one;
// larger shows more of the picture.
void rotozoom(const Pixel* picture, int32_t tex_w, int32_t tex_h, int32_t angle, float scale,
              Pixel* dst);
