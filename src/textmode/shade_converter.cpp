// Colour-shade converter (placeholder until the table search lands).
#include "textmode/shade_converter.h"

const int32_t CONSOLE_PALETTE[16][3] = {
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42},
    {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {9999, 9999, 9999}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

ShadeConverter g_shade_converter;

int32_t ShadeConverter::cell_for_colour(int32_t, int32_t, int32_t) { return 0x00DB; }
void ShadeConverter::build_table(uint32_t)
{
    delete[] table_;
    table_ = new Cell[SHADE_TABLE_SIZE];
    for (int i = 0; i < SHADE_TABLE_SIZE; ++i) {
        table_[i] = static_cast<Cell>(cell_for_colour(i >> 12, (i >> 6) & 63, i & 63));
    }
}
void ShadeConverter::convert(const Pixel*, ScreenRect, int32_t, int32_t, int32_t, Cell*) {}
void ShadeConverter::convert_2x2(const Pixel*, ScreenRect, int32_t, int32_t, int32_t, Cell*) {}
void ShadeConverter::convert_4x4(const Pixel*, ScreenRect, int32_t, int32_t, int32_t, Cell*) {}
ShadeConverter::~ShadeConverter() { delete[] table_; }
