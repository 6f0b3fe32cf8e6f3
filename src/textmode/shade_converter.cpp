// Colour-shade converter: the nearest solid console colour or shade mix for
// every 6-bit RGB colour, searched once into a 64 x 64 x 64 Cell table.
// Owns g_shade_converter; table index r6 * 4096 + g6 * 64 + b6. The cells
// split into halves (convert_1x2, convert_2x2_shaped) are in half_blocks.cpp.
#include "textmode/shade_converter.h"

#include "textmode/shade_table.h"

namespace {

// The three mixes of palette colours k and f, per channel. Each term is
// divided on its own (integer division), so 3/4 of 42 plus 1/4 of 42 is 41.
struct MixTables {
    int32_t half[16][16][3];     // (K + F) / 2
    int32_t three_k[16][16][3];  // (3 * K) / 4 + F / 4
    int32_t one_k[16][16][3];    // K / 4 + (3 * F) / 4
};

constexpr MixTables make_mix_tables()
{
    MixTables m{};
    for (int k = 0; k < 16; ++k) {
        for (int f = 0; f < 16; ++f) {
            for (int c = 0; c < 3; ++c) {
                const int32_t kc = CONSOLE_PALETTE[k][c];
                const int32_t fc = CONSOLE_PALETTE[f][c];
                m.half[k][f][c] = (kc + fc) / 2;
                m.three_k[k][f][c] = (3 * kc) / 4 + fc / 4;
                m.one_k[k][f][c] = kc / 4 + (3 * fc) / 4;
            }
        }
    }
    return m;
}

constexpr MixTables MIXES = make_mix_tables();

}  // namespace

void shown_colour6(Cell cell, int quarter, int32_t out[3])
{
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    const int32_t* c = CONSOLE_PALETTE[bg];
    if (fg == bg) {
        c = CONSOLE_PALETTE[fg];  // sent as a space on that colour, whatever the glyph
    } else {
        switch (cell & 0xff) {
        case CHAR_LIGHT: c = MIXES.three_k[bg][fg]; break;
        case CHAR_MEDIUM: c = MIXES.half[bg][fg]; break;
        case CHAR_DARK: c = MIXES.three_k[fg][bg]; break;
        case CHAR_SOLID: c = CONSOLE_PALETTE[fg]; break;
        case CHAR_UPPER_HALF: c = CONSOLE_PALETTE[quarter < 2 ? fg : bg]; break;
        case CHAR_LOWER_HALF: c = CONSOLE_PALETTE[quarter < 2 ? bg : fg]; break;
        case CHAR_LEFT_HALF: c = CONSOLE_PALETTE[(quarter & 1) == 0 ? fg : bg]; break;
        case CHAR_RIGHT_HALF: c = CONSOLE_PALETTE[(quarter & 1) == 0 ? bg : fg]; break;
        default: break;  // a space or anything else: its background
        }
    }
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
}

ShadeConverter g_shade_converter;

// All comparisons are strict: at equal distance the solid colour with the
// lowest index wins, then for increasing k the half, three-quarter and
// one-quarter mix in that order.
int32_t ShadeConverter::cell_for_colour(int32_t r6, int32_t g6, int32_t b6)
{
    int32_t best = 2147483647;
    int32_t f = 0;
    int32_t character = CHAR_SOLID;
    int32_t attribute = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t d = distance(CONSOLE_PALETTE[i], r6, g6, b6);
        if (d < best) {
            best = d;
            f = i;
            attribute = i;
        }
    }
    for (int k = 0; k < 16; ++k) {
        // Background is the lower index, foreground the higher.
        const int32_t mix_attribute = k < f ? k * 16 + f : f * 16 + k;
        int32_t d = distance(MIXES.half[k][f], r6, g6, b6);
        if (d < best) {
            best = d;
            character = CHAR_MEDIUM;
            attribute = mix_attribute;
        }
        d = distance(MIXES.three_k[k][f], r6, g6, b6);
        if (d < best) {
            best = d;
            character = k > f ? CHAR_DARK : CHAR_LIGHT;
            attribute = mix_attribute;
        }
        d = distance(MIXES.one_k[k][f], r6, g6, b6);
        if (d < best) {
            best = d;
            character = f > k ? CHAR_DARK : CHAR_LIGHT;
            attribute = mix_attribute;
        }
    }
    return character + attribute * 256;
}

void ShadeConverter::build_table(uint32_t)
{
    delete[] table_;
    table_ = new Cell[SHADE_TABLE_SIZE];
    TextConverter* self = this;  // every entry goes through the virtual slot
    for (int32_t r6 = 0; r6 < 64; ++r6) {
        for (int32_t g6 = 0; g6 < 64; ++g6) {
            for (int32_t b6 = 0; b6 < 64; ++b6) {
                table_[table_index6(r6, g6, b6)] =
                    static_cast<Cell>(self->cell_for_colour(r6, g6, b6) & 0xffff);
            }
        }
    }
    build_halves();
}

void ShadeConverter::convert(const Pixel* src, ScreenRect rect, int32_t src_stride,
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
            const Pixel p = row[x];
            out[x] = table_[table_index6(channel6(p, 0), channel6(p, 8), channel6(p, 16))];
        }
    }
}

namespace {

// Cells of BW x BH source pixels, each looked up by its per-channel
// average (sum / (BW * BH), rounded down).
template <int BW, int BH>
void convert_blocks(const Cell* table, const Pixel* src, ScreenRect rect, int32_t src_stride,
                    int32_t dst_x, int32_t dst_y, Cell* dst)
{
    constexpr int32_t AREA = BW * BH;
    const int32_t w = (rect.right - rect.left) / BW;
    const int32_t h = (rect.bottom - rect.top) / BH;
    for (int32_t y = 0; y < h; ++y) {
        Cell* out = dst + (dst_y + y) * FRAME_W + dst_x;
        for (int32_t x = 0; x < w; ++x) {
            const Pixel* block = src + (rect.top + BH * y) * src_stride + rect.left + BW * x;
            int32_t r = 0;
            int32_t g = 0;
            int32_t b = 0;
            for (int32_t by = 0; by < BH; ++by) {
                for (int32_t bx = 0; bx < BW; ++bx) {
                    const Pixel p = block[by * src_stride + bx];
                    r += static_cast<int32_t>(p & 0xff);
                    g += static_cast<int32_t>((p >> 8) & 0xff);
                    b += static_cast<int32_t>((p >> 16) & 0xff);
                }
            }
            out[x] = table[table_index6((r / AREA) >> CHANNEL_SHIFT, (g / AREA) >> CHANNEL_SHIFT,
                                        (b / AREA) >> CHANNEL_SHIFT)];
        }
    }
}

}  // namespace

void ShadeConverter::convert_2x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                 int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    convert_blocks<2, 2>(table_, src, rect, src_stride, dst_x, dst_y, dst);
}

void ShadeConverter::convert_4x4(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                 int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    convert_blocks<4, 4>(table_, src, rect, src_stride, dst_x, dst_y, dst);
}

ShadeConverter::~ShadeConverter()
{
    delete[] table_;
    delete[] halves_;
}

