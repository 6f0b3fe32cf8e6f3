// Tiny 8-bit PCX encoder for scene fixtures: a 128-byte header, RLE pixel data
// (runs of at most 63; indices 192 and up always written as runs of 1), the
// palette marker 12 and a 768-byte palette of the picture's distinct colours;
// plus fixture pictures and a frame checksum for scene tests.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/types.h"

// rgb holds w * h Pixels, row-major, with at most 256 distinct colours (more
// throws std::invalid_argument). Palette entries follow first appearance.
std::vector<uint8_t> make_pcx(int w, int h, const std::vector<Pixel>& rgb);

// A w x h picture with at most 256 distinct colours that looks different when
// flipped or transposed; the red channel alone tells the colours apart, and
// seed varies the layout and the other channels between pictures.
std::vector<Pixel> fixture_picture(int w, int h, int seed);

// A grey w x h mask whose level runs with the column: 0 in columns 0..9, then
// rising by 255 / 60 per column, 255 from column 70 on.
std::vector<Pixel> fixture_mask(int w, int h);

// FNV-1a over n Pixels, for golden checksums of frames.
uint64_t pixels_hash(const Pixel* pixels, int n);
