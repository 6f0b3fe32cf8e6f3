// PNG files from RGB24 pictures (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns false with a reason when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               std::string* error);
