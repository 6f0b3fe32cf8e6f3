// Grey glyph converter: four brightness levels per cell (one per quarter)
// mapped to the candidate character whose ink coverage matches best.
// Owns g_glyph_converter; table index q1*4096 + q2*256 + q3*16 + q4, levels 0..15.
#include "textmode/glyph_converter.h"

#include <cstdlib>

#include "textmode/font_8x12.h"

GlyphConverter g_glyph_converter;

namespace {

constexpr int LEVEL_SHIFT = 4;            // 8-bit green to level 0..15
constexpr int32_t Q1_STRIDE = 4096;
constexpr int32_t Q2_STRIDE = 256;
constexpr int32_t Q3_STRIDE = 16;
constexpr int32_t UNIFORM_STRIDE = Q1_STRIDE + Q2_STRIDE + Q3_STRIDE + 1;  // v in all four
constexpr Cell GREY_ON_BLACK = 0x0700;
constexpr int QUADRANT_PIXELS = 24;       // 4 columns x 6 rows
static_assert(GLYPH_TABLE_SIZE == 16 * Q1_STRIDE);

inline int32_t green_level(Pixel p)
{
    return static_cast<int32_t>((p >> 8) & 0xff) >> LEVEL_SHIFT;
}

inline int32_t green(Pixel p) { return static_cast<int32_t>((p >> 8) & 0xff); }

// Set bits among rows [row0, row0 + 6) of the glyph, under the given nibble mask.
int quadrant_bits(const uint8_t* glyph, int row0, uint8_t mask)
{
    int bits = 0;
    for (int row = row0; row < row0 + FONT_GLYPH_H / 2; ++row) {
        uint8_t v = glyph[row] & mask;
        for (; v != 0; v &= static_cast<uint8_t>(v - 1)) {
            ++bits;
        }
    }
    return bits;
}

// Ink coverage 0..16 of one 4 x 6 quarter; a full quarter is 16, one above
// the largest index level, so solid glyphs never match exactly.
int quadrant_level(const uint8_t* glyph, int row0, uint8_t mask)
{
    return quadrant_bits(glyph, row0, mask) * 16 / QUADRANT_PIXELS;
}

}  // namespace

// c1 is an 8-bit green; only its low 8 bits are used, so the read stays in the table.
int32_t GlyphConverter::cell_for_colour(int32_t, int32_t c1, int32_t)
{
    if (table_ == nullptr) {
        return 0;
    }
    const int32_t v = (c1 & 0xff) >> LEVEL_SHIFT;
    return table_[v * UNIFORM_STRIDE];
}

void GlyphConverter::build_table(uint32_t flags)
{
    const int first = (flags & 3u) != 0 ? 32 : 0;
    const int last = (flags & 2u) != 0 ? 126 : 255;
    const int count = last - first + 1;

    int levels[256][4];
    for (int i = 0; i < count; ++i) {
        const uint8_t* glyph = FONT_8X12[first + i];
        levels[i][0] = quadrant_level(glyph, 0, 0xf0);
        levels[i][1] = quadrant_level(glyph, 0, 0x0f);
        levels[i][2] = quadrant_level(glyph, FONT_GLYPH_H / 2, 0xf0);
        levels[i][3] = quadrant_level(glyph, FONT_GLYPH_H / 2, 0x0f);
    }

    delete[] table_;
    table_ = new Cell[GLYPH_TABLE_SIZE];
    for (int32_t index = 0; index < GLYPH_TABLE_SIZE; ++index) {
        const int q1 = index >> 12;
        const int q2 = (index >> 8) & 15;
        const int q3 = (index >> 4) & 15;
        const int q4 = index & 15;
        int best = 65535;
        int choice = 0;
        // Strict comparison: ties go to the lowest character code.
        for (int i = 0; i < count; ++i) {
            const int d = std::abs(levels[i][0] - q1) + std::abs(levels[i][1] - q2) +
                          std::abs(levels[i][2] - q3) + std::abs(levels[i][3] - q4);
            if (d < best) {
                best = d;
                choice = first + i;
            }
        }
        table_[index] = static_cast<Cell>(choice + GREY_ON_BLACK);
    }
}

void GlyphConverter::convert(const Pixel* src, ScreenRect rect, int32_t src_stride,
                             int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    for (int32_t y = 0; y < h; ++y) {
        const Pixel* row = src + (rect.top + y) * src_stride + rect.left;
        Cell* out = dst + (dst_y + y) * FRAME_W + dst_x;
        for (int32_t x = 0; x < w; ++x) {
            out[x] = table_[green_level(row[x]) * UNIFORM_STRIDE];
        }
    }
}

// Each quarter of the cell is one source pixel.
void GlyphConverter::convert_2x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                 int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    const int32_t w = (rect.right - rect.left) / 2;
    const int32_t h = (rect.bottom - rect.top) / 2;
    for (int32_t y = 0; y < h; ++y) {
        Cell* out = dst + (dst_y + y) * FRAME_W + dst_x;
        for (int32_t x = 0; x < w; ++x) {
            const Pixel* top = src + (rect.top + 2 * y) * src_stride + rect.left + 2 * x;
            const Pixel* bottom = top + src_stride;
            out[x] = table_[green_level(top[0]) * Q1_STRIDE + green_level(top[1]) * Q2_STRIDE +
                            green_level(bottom[0]) * Q3_STRIDE + green_level(bottom[1])];
        }
    }
}

// Each quarter of the cell is a 2 x 2 block: green summed, / 4 rounded down, then >> 4.
void GlyphConverter::convert_4x4(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                 int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    const int32_t w = (rect.right - rect.left) / 4;
    const int32_t h = (rect.bottom - rect.top) / 4;
    const auto quarter = [src_stride](const Pixel* p) {
        const int32_t sum = green(p[0]) + green(p[1]) + green(p[src_stride]) + green(p[src_stride + 1]);
        return (sum / 4) >> LEVEL_SHIFT;
    };
    for (int32_t y = 0; y < h; ++y) {
        Cell* out = dst + (dst_y + y) * FRAME_W + dst_x;
        for (int32_t x = 0; x < w; ++x) {
            const Pixel* block = src + (rect.top + 4 * y) * src_stride + rect.left + 4 * x;
            const Pixel* lower = block + 2 * src_stride;
            out[x] = table_[quarter(block) * Q1_STRIDE + quarter(block + 2) * Q2_STRIDE +
                            quarter(lower) * Q3_STRIDE + quarter(lower + 2)];
        }
    }
}

GlyphConverter::~GlyphConverter() { delete[] table_; }

// As convert_2x2 with each pixel filling half the cell: the top pixel gives
// both upper quarters (q1, q2), the bottom pixel both lower ones (q3, q4).
void GlyphConverter::convert_1x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                 int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    const int32_t w = rect.right - rect.left;
    const int32_t h = (rect.bottom - rect.top) / 2;
    for (int32_t y = 0; y < h; ++y) {
        Cell* out = dst + (dst_y + y) * FRAME_W + dst_x;
        const Pixel* top = src + (rect.top + 2 * y) * src_stride + rect.left;
        const Pixel* bottom = top + src_stride;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t upper = green_level(top[x]);
            const int32_t lower = green_level(bottom[x]);
            out[x] = table_[upper * Q1_STRIDE + upper * Q2_STRIDE + lower * Q3_STRIDE + lower];
        }
    }
}

// Each quarter of the cell is already one pixel, matched by where the glyph's ink sits.
void GlyphConverter::convert_2x2_shaped(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                        int32_t dst_x, int32_t dst_y, Cell* dst)
{
    convert_2x2(src, rect, src_stride, dst_x, dst_y, dst);
}
