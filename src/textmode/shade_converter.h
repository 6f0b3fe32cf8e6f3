// Colour converter: every colour becomes a solid block (219) or a light,
// medium or dark shade (176, 177, 178) mixing two of the 16 console colours.
// Table: 64 x 64 x 64 Cells indexed by 6-bit red, green, blue. Cells of two
// or four pixels may instead be half blocks (220-223), one colour per half
// (the half-block chooser, half_blocks.cpp).
#pragma once

#include "textmode/text_converter.h"

// The console colours in 6-bit levels (red, green, blue); entry 8 (dark grey)
// holds 9999 so it is never the nearest colour nor part of a mix.
inline constexpr int32_t CONSOLE_PALETTE[16][3] = {
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42},
    {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {9999, 9999, 9999}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr int SHADE_TABLE_SIZE = 64 * 64 * 64;

// Code page 437 half blocks: the foreground colour fills the named half, the
// background the other.
constexpr int32_t CHAR_LOWER_HALF = 220;
constexpr int32_t CHAR_LEFT_HALF = 221;
constexpr int32_t CHAR_RIGHT_HALF = 222;
constexpr int32_t CHAR_UPPER_HALF = 223;

// The colour a terminal shows over one quarter of a shade, solid or half-block
// cell (quarter 0 top left, 1 top right, 2 bottom left, 3 bottom right), in
// 6-bit levels: a shade as its mix of foreground and background (the mixes
// the table search uses), a half block as the colour of the half holding the
// quarter, a space as its background. out: red, green, blue.
void shown_colour6(Cell cell, int quarter, int32_t out[3]);

// Squared 6-bit distance between what a cell shows and 2 x 2 pixels (row-major;
// a vertical pair counts each pixel twice, as both quarters of its half). Each
// pixel channel is taken >> 2, as the table index takes it.
int32_t shown_error(Cell cell, const Pixel quarters[4]);

class ShadeConverter : public TextConverter {
public:
    int32_t cell_for_colour(int32_t r6, int32_t g6, int32_t b6) override;
    void build_table(uint32_t flags) override;  // flags ignored
    void convert(const Pixel* src, ScreenRect rect, int32_t src_stride,
                 int32_t dst_x, int32_t dst_y, Cell* dst) override;
    void convert_2x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;
    void convert_4x4(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;
    ~ShadeConverter() override;
    // Per pair the averaged cell or an upper/lower half-block cell, whichever
    // shows the two pixels with the smaller error.
    void convert_1x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;
    // Per 2 x 2 block the averaged cell, an upper/lower or a left/right
    // half-block cell, whichever shows the four pixels with the smallest error.
    void convert_2x2_shaped(const Pixel* src, ScreenRect rect, int32_t src_stride,
                            int32_t dst_x, int32_t dst_y, Cell* dst) override;

    // The cell convert_1x2 gives a pair, and convert_2x2_shaped a block
    // (row-major); the table must be built.
    Cell cell_for_pair(Pixel top, Pixel bottom) const;
    Cell cell_for_block(const Pixel quarters[4]) const;

    const Cell* table() const { return table_; }

private:
    // halves_ and shown_ from table_ (half_blocks.cpp); build_table ends with it.
    void build_halves();

    Cell* table_ = nullptr;
    // SHADE_TABLE_SIZE entries beside table_, indexed the same: the table's
    // cell (bits 0-15), the nearest solid console colour (16-19) and its
    // squared 6-bit distance (20-31; at most 1117 with this palette), so a
    // pair's three reads fall in one table.
    uint32_t* halves_ = nullptr;
    // What each table cell shows, 6-bit levels packed r | g << 8 | b << 16,
    // indexed by shade kind (176, 177, 178, 219 as 0..3) * 256 + attribute.
    int32_t shown_[4 * 256] = {};
};

extern ShadeConverter g_shade_converter;
