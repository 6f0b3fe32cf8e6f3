// Whole-frame filters on 4000 packed Pixels: fade, brighten, and a
// four-neighbour blur that uses g_scratch as its copy of the input.
#pragma once

#include <cstdint>

#include "core/types.h"

// Each channel minus amount, floor 0. Negative amounts do nothing; above 255 acts as 255.
void fade_frame(Pixel* frame, int32_t amount);

// Each channel plus amount, ceiling 255. Negative amounts do nothing; above 255 acts as 255.
void brighten_frame(Pixel* frame, int32_t amount);

// Interior: (4 neighbours + 4 centre) / 8; edges: (3 neighbours + 3 centre) / 6;
// corners unchanged. Overwrites g_scratch.
void blur_frame(Pixel* frame);
