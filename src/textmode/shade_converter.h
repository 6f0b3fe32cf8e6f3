// Colour converter: every colour becomes a solid block (219) or a light,
// medium or dark shade (176, 177, 178) mixing two of the 16 console colours.
// Table: 64 x 64 x 64 Cells indexed by 6-bit red, green, blue.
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
    void convert_1x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;

    const Cell* table() const { return table_; }

private:
    Cell* table_ = nullptr;
};

extern ShadeConverter g_shade_converter;
