// Shared set-up for scene and 2D toolkit tests: the show's buffers and trig
// tables, fixture pictures with at most 256 colours (so they fit a PCX), and a
// checksum of pixel buffers for golden values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/types.h"

// Allocates g_frame, g_depth, g_scratch and g_pcx_palette once, fills the
// trig tables, clears g_frame and g_depth to zero and the asset error list.
void prepare_show_buffers();

// 256 x 256: red from the column, green from the row (16 steps each), blue 0x40.
std::vector<Pixel> fixture_texture();
// 80 x 50: red from the column (16 bands), green from the row (13 bands), blue 0x20.
std::vector<Pixel> fixture_picture();
// 32 x 32: a round white-to-orange glow, 0 (transparent) outside radius 15.
std::vector<Pixel> fixture_sprite();

// FNV-1a over the words of a buffer.
uint64_t checksum_pixels(const uint32_t* p, size_t count);
