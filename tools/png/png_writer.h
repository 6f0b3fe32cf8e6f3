// The tools' one PNG writer: 8-bit RGB, filter 0 on every row, one zlib IDAT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

// rgb: width * height * 3 bytes (red, green, blue), row-major.
// Returns false if the file cannot be written.
bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb);

// pixels: width * height Pixels, row-major. Returns false if the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<Pixel>& pixels);
