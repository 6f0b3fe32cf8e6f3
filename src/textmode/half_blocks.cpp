// Half-block chooser: beside the shade table, the nearest solid console
// colour per 6-bit colour (halves_), and the cells of two or four pixels that
// show them better as two half blocks (220-223), one colour per half, than as
// the table's averaged cell.
#include "textmode/shade_converter.h"

#include "textmode/shade_table.h"

namespace {

// A halves_ entry: the table's cell in bits 0-15, the nearest solid colour
// in bits 16-19, its squared 6-bit distance in bits 20-31.
constexpr int NEAREST_SHIFT = 16;
constexpr uint32_t NEAREST_MASK = 15;
constexpr int NEAREST_DISTANCE_SHIFT = 20;

// Shade kind 0..3 of a table cell: 176, 177, 178 and 219 (219 - 176 = 43, & 3 is 3).
inline int shade_kind(Cell c)
{
    return ((c & 0xff) - CHAR_LIGHT) & 3;
}

// A 6-bit colour as three levels; the pixel forms take each channel >> 2.
struct Colour6 {
    int32_t r, g, b;
};

inline Colour6 colour6(Pixel p)
{
    return {channel6(p, 0), channel6(p, 8), channel6(p, 16)};
}

inline int nearest_of(uint32_t halves_entry)
{
    return static_cast<int>((halves_entry >> NEAREST_SHIFT) & NEAREST_MASK);
}

// The table index of a pixel: each channel >> 2 (bits 2-7, 10-15, 18-23).
inline int32_t pixel_index6(Pixel p)
{
    return static_cast<int32_t>(((p >> 2) & 63) * R6_STRIDE + ((p >> 10) & 63) * G6_STRIDE + ((p >> 18) & 63));
}

inline int32_t index6(Colour6 c)
{
    return table_index6(c.r, c.g, c.b);
}

inline int32_t distance6(Colour6 a, Colour6 b)
{
    const int32_t dr = a.r - b.r;
    const int32_t dg = a.g - b.g;
    const int32_t db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

inline Colour6 palette6(int colour)
{
    return {CONSOLE_PALETTE[colour][0], CONSOLE_PALETTE[colour][1], CONSOLE_PALETTE[colour][2]};
}

// Per channel (a + b) / 2 of two pixels, rounded down, as 6-bit levels.
inline Colour6 mean6(Pixel a, Pixel b)
{
    return {static_cast<int32_t>(((a & 0xff) + (b & 0xff)) / 2) >> CHANNEL_SHIFT,
            static_cast<int32_t>((((a >> 8) & 0xff) + ((b >> 8) & 0xff)) / 2) >> CHANNEL_SHIFT,
            static_cast<int32_t>((((a >> 16) & 0xff) + ((b >> 16) & 0xff)) / 2) >> CHANNEL_SHIFT};
}

// A half-block cell showing colour first over (or left of) colour second.
// The lower colour index is the background, as in the shade cells, so bright
// colours stay in the foreground; the glyph follows the foreground's half.
inline Cell halves_cell(int first, int second, int32_t first_half, int32_t second_half)
{
    if (first > second) {
        return static_cast<Cell>(first_half | first << 8 | second << 12);
    }
    return static_cast<Cell>(second_half | second << 8 | first << 12);
}

}  // namespace

int32_t shown_error(Cell cell, const Pixel quarters[4])
{
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        int32_t shown[3];
        shown_colour6(cell, q, shown);
        sum += distance6({shown[0], shown[1], shown[2]}, colour6(quarters[q]));
    }
    return sum;
}

// halves_ and shown_ from table_, which build_table has just filled.
void ShadeConverter::build_halves()
{
    // The nearest solid colour per 6-bit colour and its distance; strict
    // comparison, so the lowest index wins a tie. Dark grey (9999) is never the nearest.
    delete[] halves_;
    halves_ = new uint32_t[SHADE_TABLE_SIZE];
    for (int32_t i = 0; i < SHADE_TABLE_SIZE; ++i) {
        const Colour6 c = {i / R6_STRIDE, (i / G6_STRIDE) % 64, i % 64};
        int32_t best = 2147483647;
        int nearest = 0;
        for (int k = 0; k < 16; ++k) {
            const int32_t d = distance(CONSOLE_PALETTE[k], c.r, c.g, c.b);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        halves_[i] = static_cast<uint32_t>(table_[i]) | static_cast<uint32_t>(nearest) << NEAREST_SHIFT |
                     static_cast<uint32_t>(best) << NEAREST_DISTANCE_SHIFT;
    }
    constexpr int32_t KIND_CHARS[4] = {CHAR_LIGHT, CHAR_MEDIUM, CHAR_DARK, CHAR_SOLID};
    for (int kind = 0; kind < 4; ++kind) {
        for (int attribute = 0; attribute < 256; ++attribute) {
            int32_t c[3];
            shown_colour6(static_cast<Cell>(KIND_CHARS[kind] | attribute << 8), 0, c);
            shown_[kind * 256 + attribute] = c[0] | c[1] << 8 | c[2] << 16;
        }
    }
}

// The two pixels' nearest solid colours as the halves, unless the averaged
// cell shows the pair at least as well; when both pixels have the same
// nearest colour the averaged cell is never worse (a cell of one colour is
// best fitted to the pair's mean, which is what the table holds), so it stays.
namespace {

// halves and shown are the converter's halves_ and shown_ tables.
inline Cell pair_cell(const uint32_t* halves, const int32_t* shown_colours, Pixel top, Pixel bottom)
{
    // Per channel (top + bottom) / 2 rounded down, all three at once: the
    // common bits plus half the differing ones, which never carry across.
    const Pixel mean = (top & bottom) + (((top ^ bottom) & 0xfefefeu) >> 1);
    const uint32_t averaged = halves[pixel_index6(mean)] & 0xffffu;
    const uint32_t upper = halves[pixel_index6(top)];
    const uint32_t lower = halves[pixel_index6(bottom)];
    if ((((upper ^ lower) >> NEAREST_SHIFT) & NEAREST_MASK) == 0) {
        return static_cast<Cell>(averaged);
    }
    const int32_t packed = shown_colours[shade_kind(static_cast<Cell>(averaged)) * 256 + (averaged >> 8)];
    const Colour6 shown = {packed & 0xff, (packed >> 8) & 0xff, packed >> 16};
    const int32_t averaged_error = distance6(colour6(top), shown) + distance6(colour6(bottom), shown);
    const int32_t halves_error =
        static_cast<int32_t>((upper >> NEAREST_DISTANCE_SHIFT) + (lower >> NEAREST_DISTANCE_SHIFT));
    // Strict: at equal error the averaged cell stays.
    return halves_error < averaged_error
               ? halves_cell(static_cast<int>((upper >> NEAREST_SHIFT) & NEAREST_MASK),
                             static_cast<int>((lower >> NEAREST_SHIFT) & NEAREST_MASK), CHAR_UPPER_HALF,
                             CHAR_LOWER_HALF)
               : static_cast<Cell>(averaged);
}

}  // namespace

Cell ShadeConverter::cell_for_pair(Pixel top, Pixel bottom) const
{
    return pair_cell(halves_, shown_, top, bottom);
}

// As cell_for_pair over four pixels: the averaged cell, upper/lower halves
// (each the nearest colour to its pair's mean) or left/right halves; at equal
// error the earlier of those three wins.
Cell ShadeConverter::cell_for_block(const Pixel quarters[4]) const
{
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    for (int q = 0; q < 4; ++q) {
        r += static_cast<int32_t>(quarters[q] & 0xff);
        g += static_cast<int32_t>((quarters[q] >> 8) & 0xff);
        b += static_cast<int32_t>((quarters[q] >> 16) & 0xff);
    }
    const Cell averaged = table_[table_index6((r / 4) >> CHANNEL_SHIFT, (g / 4) >> CHANNEL_SHIFT,
                                              (b / 4) >> CHANNEL_SHIFT)];
    const int upper = nearest_of(halves_[index6(mean6(quarters[0], quarters[1]))]);
    const int lower = nearest_of(halves_[index6(mean6(quarters[2], quarters[3]))]);
    const int left = nearest_of(halves_[index6(mean6(quarters[0], quarters[2]))]);
    const int right = nearest_of(halves_[index6(mean6(quarters[1], quarters[3]))]);
    if (upper == lower && left == right) {
        return averaged;
    }
    const Colour6 p[4] = {colour6(quarters[0]), colour6(quarters[1]), colour6(quarters[2]),
                          colour6(quarters[3])};
    const int32_t packed = shown_[shade_kind(averaged) * 256 + (averaged >> 8)];
    const Colour6 shown = {packed & 0xff, (packed >> 8) & 0xff, packed >> 16};
    Cell best = averaged;
    int32_t best_error = distance6(p[0], shown) + distance6(p[1], shown) + distance6(p[2], shown) +
                         distance6(p[3], shown);
    if (upper != lower) {
        const Colour6 u = palette6(upper);
        const Colour6 l = palette6(lower);
        const int32_t e = distance6(p[0], u) + distance6(p[1], u) + distance6(p[2], l) + distance6(p[3], l);
        if (e < best_error) {
            best_error = e;
            best = halves_cell(upper, lower, CHAR_UPPER_HALF, CHAR_LOWER_HALF);
        }
    }
    if (left != right) {
        const Colour6 l = palette6(left);
        const Colour6 rt = palette6(right);
        const int32_t e = distance6(p[0], l) + distance6(p[1], rt) + distance6(p[2], l) + distance6(p[3], rt);
        if (e < best_error) {
            best = halves_cell(left, right, CHAR_LEFT_HALF, CHAR_RIGHT_HALF);
        }
    }
    return best;
}

// One cell per vertical pair; an odd last row is left out.
void ShadeConverter::convert_1x2(const Pixel* src, ScreenRect rect, int32_t src_stride,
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
            out[x] = pair_cell(halves_, shown_, top[x], bottom[x]);
        }
    }
}

// One cell per 2 x 2 block; an odd last column or row is left out.
void ShadeConverter::convert_2x2_shaped(const Pixel* src, ScreenRect rect, int32_t src_stride,
                                        int32_t dst_x, int32_t dst_y, Cell* dst)
{
    if (table_ == nullptr) {
        return;  // no table built yet: nothing to look up
    }
    const int32_t w = (rect.right - rect.left) / 2;
    const int32_t h = (rect.bottom - rect.top) / 2;
    for (int32_t y = 0; y < h; ++y) {
        Cell* out = dst + (dst_y + y) * FRAME_W + dst_x;
        const Pixel* top = src + (rect.top + 2 * y) * src_stride + rect.left;
        const Pixel* bottom = top + src_stride;
        for (int32_t x = 0; x < w; ++x) {
            const Pixel block[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
            out[x] = cell_for_block(block);
        }
    }
}
