// A small PCX encoder for test fixtures: 8-bit, one plane, RLE, 256-colour
// palette at the end. Runs never cross a scan line and every index from 0xC0
// up is written as a run of one, so any PCX reader decodes the result.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/types.h"

// w x h Pixels, row-major, at most 256 distinct colours (more is a test bug:
// the encoder fails the calling test). The palette lists the colours in order
// of first appearance; unused entries are black.
std::vector<uint8_t> encode_pcx(int w, int h, const std::vector<Pixel>& rgb);
