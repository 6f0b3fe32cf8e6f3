// PCX writer: quantises a Pixel picture to a 256-colour palette of its own
// (the exact colours when there are at most 256, median cut otherwise) and
// writes an 8-bit, one-plane, RLE-encoded PCX with the palette at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PcxOptions {
    // Colours that must come out exactly and that no other colour may be mapped
    // to (a transparency key). Black is always palette index 0.
    std::vector<Pixel> keys;
};

// Palette indices and the 256-entry palette for a picture; deterministic.
void quantise(const std::vector<Pixel>& pixels, const PcxOptions& options,
              std::vector<uint8_t>* indices, std::vector<Pixel>* palette);

// The whole file: 128-byte header, RLE lines (runs of 1..63, literal bytes
// >= 192 written as runs of one), marker 12 and 768 palette bytes.
std::vector<uint8_t> encode_pcx(int width, int height, const std::vector<uint8_t>& indices,
                                const std::vector<Pixel>& palette);

std::vector<uint8_t> make_pcx(int width, int height, const std::vector<Pixel>& pixels,
                              const PcxOptions& options = {});
