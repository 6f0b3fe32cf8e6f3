// Fixture pictures for scene tests, at most 256 colours each so that
// encode_pcx (support/pcx_writer.h) writes them exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"

// A w x h picture with at most 256 distinct colours that looks different when
// flipped or transposed; the red channel alone tells the colours apart, and
// seed varies the layout and the other channels between pictures.
std::vector<Pixel> fixture_picture(int w, int h, int seed);

// A grey w x h mask whose level runs with the column: 0 in columns 0..9, then
// rising by 255 / 60 per column, 255 from column 70 on.
std::vector<Pixel> fixture_mask(int w, int h);
