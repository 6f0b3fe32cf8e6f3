// Shared set-up for scene and 2D toolkit tests: the show's buffers and trig
// tables, fixture pictures with at most 256 colours (so they fit a PCX), and a
// checksum of pixel buffers for golden values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/checksum.h"  // checksum_pixels, for golden values
#include "core/types.h"

// The one buffer set-up of tests and benchmarks: allocate_show_buffers and
// g_scratch (once), the trig tables, g_frame, g_depth and g_scratch cleared
// to zero, and the asset error list emptied.
void prepare_show_buffers();

// Fills g_frame with what an earlier scene of the same frame would leave: red
// from the column (3 per step), green from the row (5 per step), blue 90.
void paint_picture_below();

// 256 x 256: red from the column, green from the row (16 steps each), blue 0x40.
std::vector<Pixel> fixture_texture();
// 80 x 50: red from the column (16 bands), green from the row (13 bands), blue 0x20.
std::vector<Pixel> fixture_picture();
// 32 x 32: a round white-to-orange glow, 0 (transparent) outside radius 15.
std::vector<Pixel> fixture_sprite();
