// Minimal PNG writer: 8-bit RGB, filter 0 on every row, zlib-compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/types.h"

// pixels: width * height Pixels, row-major. Returns false if the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<Pixel>& pixels);
