// Grey converter: light-grey printable characters on black, chosen by
// matching the ink coverage of a glyph's four quarters to four brightness
// levels. Table: 16^4 Cells indexed q1*4096 + q2*256 + q3*16 + q4 (TL, TR, BL, BR).
// Reads the green channel only.
#pragma once

#include "textmode/text_converter.h"

constexpr int GLYPH_TABLE_SIZE = 65536;

class GlyphConverter : public TextConverter {
public:
    int32_t cell_for_colour(int32_t c0, int32_t c1, int32_t c2) override;  // c1: 0..255
    // bit 0 or 1: first candidate 32, else 0; bit 1: last candidate 126, else 255.
    void build_table(uint32_t flags) override;
    void convert(const Pixel* src, ScreenRect rect, int32_t src_stride,
                 int32_t dst_x, int32_t dst_y, Cell* dst) override;
    void convert_2x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;
    void convert_4x4(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;
    ~GlyphConverter() override;
    void convert_1x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                     int32_t dst_x, int32_t dst_y, Cell* dst) override;
    void convert_2x2_shaped(const Pixel* src, ScreenRect rect, int32_t src_stride,
                            int32_t dst_x, int32_t dst_y, Cell* dst) override;

    const Cell* table() const { return table_; }

private:
    Cell* table_ = nullptr;
};

extern GlyphConverter g_glyph_converter;
