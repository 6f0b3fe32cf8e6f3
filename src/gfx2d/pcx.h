// PCX loader: 8-bit palettised pictures from data/, RLE decoded into Pixel
// arrays. The palette is the file's last 768 bytes; g_pcx_palette keeps the
// palette of the last file loaded. Callers know the size they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/types.h"

struct PcxImage {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width * height, row-major
};

// Decodes a whole PCX file held in memory, writing its palette into palette[256].
// Returns false with a reason in *error when the bytes cannot be a picture.
bool decode_pcx(const uint8_t* data, size_t size, Pixel* palette, PcxImage* image,
                std::string* error);

// Loads "data/" + name. Returns a new width x height array. A file that cannot be
// opened prints "error <path>"; every failure (missing, short, truncated, wrong
// size) is recorded as an asset error and gives a black picture of the asked size.
Pixel* load_pcx(const char* name, int width, int height);
