// The converter interface: turns a rectangle of Pixels into console Cells
// through a lookup table built once at start-up. Destination rows are always
// 80 cells long. The show's one virtual seam.
#pragma once

#include <cstdint>

#include "core/types.h"

class TextConverter {
public:
    // Three channel values in; the Cell (character bits 0-7, attribute 8-15) out.
    virtual int32_t cell_for_colour(int32_t c0, int32_t c1, int32_t c2) = 0;
    virtual void build_table(uint32_t flags) = 0;
    // One cell per source pixel of rect (right, bottom exclusive); src_stride in pixels.
    virtual void convert(const Pixel* src, ScreenRect rect, int32_t src_stride,
                         int32_t dst_x, int32_t dst_y, Cell* dst) = 0;
    // One cell per 2 x 2 source pixels.
    virtual void convert_2x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                             int32_t dst_x, int32_t dst_y, Cell* dst) = 0;
    // One cell per 4 x 4 source pixels.
    virtual void convert_4x4(const Pixel* src, ScreenRect rect, int32_t src_stride,
                             int32_t dst_x, int32_t dst_y, Cell* dst) = 0;
    virtual ~TextConverter() {}
    // One cell per vertical pair of source pixels (1 wide, 2 tall): the
    // layout for cells about twice as tall as wide; h / 2 rows of cells.
    virtual void convert_1x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                             int32_t dst_x, int32_t dst_y, Cell* dst) = 0;
    // One cell per 2 x 2 source pixels, each cell free to show the block's
    // halves apart (half blocks, or glyphs by where their ink sits) where
    // that matches the four pixels better than their average does.
    virtual void convert_2x2_shaped(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                    int32_t dst_x, int32_t dst_y, Cell* dst) = 0;
};
