// Pictures of the show for people: the cells drawn with the 8 x 12 code page
// 437 font in the console colours (640 x 600 RGB), or drawn as a terminal
// with cells of another size shows them (any block of cells, each W x H
// pixels), or the 80 x 50 frame before conversion scaled up. RGB24, row-major.
#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"

constexpr int CELL_IMAGE_W = FRAME_W * 8;   // 640
constexpr int CELL_IMAGE_H = FRAME_H * 12;  // 600

// The 16 console colours as 8-bit RGB (index 8, dark grey, never produced by the converters).
extern const uint8_t CONSOLE_RGB[16][3];

// cells: 80 x 50; out gets CELL_IMAGE_W * CELL_IMAGE_H * 3 bytes.
void draw_cells(const Cell* cells, std::vector<uint8_t>& out);

// cells: cols x rows, rows of stride cells, each drawn cell_w x cell_h pixels:
// the shades (176-178) as their pattern repeated, the half blocks (220-223)
// as exact halves, other glyphs scaled from 8 x 12 by the nearest pixel. out gets (cols * cell_w) x (rows * cell_h) x 3 bytes.
void draw_cell_block(const Cell* cells, int cols, int rows, int stride, int cell_w, int cell_h,
                     std::vector<uint8_t>& out);

// frame: 80 x 50 Pixels scaled by scale in both directions.
void draw_pixels(const Pixel* frame, int scale, std::vector<uint8_t>& out);
