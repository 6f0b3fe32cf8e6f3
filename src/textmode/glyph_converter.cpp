// Glyph-matching converter (placeholder until the quadrant matching lands).
#include "textmode/glyph_converter.h"

GlyphConverter g_glyph_converter;

int32_t GlyphConverter::cell_for_colour(int32_t, int32_t, int32_t) { return 0x0720; }
void GlyphConverter::build_table(uint32_t)
{
    delete[] table_;
    table_ = new Cell[GLYPH_TABLE_SIZE]();
}
void GlyphConverter::convert(const Pixel*, ScreenRect, int32_t, int32_t, int32_t, Cell*) {}
void GlyphConverter::convert_2x2(const Pixel*, ScreenRect, int32_t, int32_t, int32_t, Cell*) {}
void GlyphConverter::convert_4x4(const Pixel*, ScreenRect, int32_t, int32_t, int32_t, Cell*) {}
GlyphConverter::~GlyphConverter() { delete[] table_; }
