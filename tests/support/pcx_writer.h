// PCX files for test fixtures, written by the asset generator's encoder (the
// project's one PCX writer): 8-bit, one plane, RLE per scan line, 256-colour
// palette at the end. Here only the colours become palette indices, exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"

// w x h Pixels, row-major, at most 256 distinct colours (more, or a size that
// does not match, fails the calling test and gives no bytes). The palette lists
// the colours in order of first appearance; unused entries are black.
std::vector<uint8_t> encode_pcx(int w, int h, const std::vector<Pixel>& rgb);
