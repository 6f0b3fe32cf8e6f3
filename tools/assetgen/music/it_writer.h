// Impulse Tracker (.it) file writer for the song model: sample mode, 16-bit
// signed uncompressed samples, patterns packed with a full mask byte per cell.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/music/song.h"

std::vector<uint8_t> write_it(const Song& song);
