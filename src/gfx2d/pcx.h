// PCX loader: 8-bit palettised pictures from data/, RLE decoded into Pixel
// arrays. The palette is the file's last 768 bytes; g_pcx_palette keeps the
// palette of the last file loaded. Callers know the size they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PcxImage {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width * height, row-major
};

// Decodes a whole PCX file held in memory, writing its palette into palette[256].
// Returns false with a reason in *error when the bytes cannot be a picture.
bool decode_pcx(const uint8_t* data, size_t size, Pixel* palette, PcxImage* image,
                std::string* error);

// decode_pcx for a caller that needs a width x height picture: a header that
// claims another size is refused before anything is allocated or decoded.
bool decode_pcx_sized(const uint8_t* data, size_t size, int width, int height, Pixel* palette,
                      PcxImage* image, std::string* error);

// Loads data_path(name). Returns a new width x height array. A file that cannot be
// opened, or is no regular file of at most PICTURE_FILE's limit, is recorded as
// an unopenable picture (start-up prints "error <path>: ..." after the dots);
// every other failure (short, truncated, wrong size) is recorded as an asset
// error. Each gives a black picture of the asked size.
Pixel* load_pcx(const char* name, int width, int height);
