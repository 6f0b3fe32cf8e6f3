// Cell looks: per character, how many quarters of each quarter cell the
// foreground covers (0..4, in fourths), and the distance of two cells
// through the colours' looks table.
#include "platform/terminal/cell_looks.h"

constexpr int FULL_BLOCK = 219;
constexpr int LIGHT_SHADE = 176;
constexpr int DARK_SHADE = 178;

Cell ansi_clean_cell(Cell cell)
{
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    if ((cell & 0xFF) == FULL_BLOCK) {
        return static_cast<Cell>(fg << 12 | fg << 8 | ' ');
    }
    if (fg == bg) {
        return static_cast<Cell>((cell & 0xFF00) | ' ');
    }
    return cell;
}

static Cell swapped_colours(Cell cell, int code)
{
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    return static_cast<Cell>(code | bg << 8 | fg << 12);
}

Cell ansi_swap_halves(Cell cell)
{
    const int code = cell & 0xFF;
    if (code < 220 || code > 223) {
        return cell;
    }
    // 220 <-> 223 and 221 <-> 222: the codes of each pair sum to 443.
    return swapped_colours(cell, 443 - code);
}

Cell ansi_swap_shades(Cell cell)
{
    const int code = cell & 0xFF;
    if (code < LIGHT_SHADE || code > DARK_SHADE) {
        return cell;
    }
    // 176 <-> 178, 177 stays: the codes sum to 354.
    return swapped_colours(cell, LIGHT_SHADE + DARK_SHADE - code);
}

Cell ansi_clean_for(const AnsiColours& colours, Cell cell)
{
    const int fg = colours.same_as[(cell >> 8) & 15];
    const int bg = colours.same_as[cell >> 12];
    return ansi_clean_cell(static_cast<Cell>((cell & 0xFF) | fg << 8 | bg << 12));
}

// Foreground coverage per quarter in fourths; null: no look (text).
static const int8_t* quarter_levels(int code)
{
    static constexpr int8_t SPACE[4] = {0, 0, 0, 0};
    static constexpr int8_t SHADES[3][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    static constexpr int8_t HALVES[4][4] = {
        {0, 0, 4, 4},  // 220 lower half
        {4, 0, 4, 0},  // 221 left half
        {0, 4, 0, 4},  // 222 right half
        {4, 4, 0, 0},  // 223 upper half
    };
    static constexpr int8_t FULL[4] = {4, 4, 4, 4};
    if (code == ' ') {
        return SPACE;
    }
    if (code >= LIGHT_SHADE && code <= DARK_SHADE) {
        return SHADES[code - LIGHT_SHADE];
    }
    if (code == FULL_BLOCK) {
        return FULL;
    }
    if (code >= 220 && code <= 223) {
        return HALVES[code - 220];
    }
    return nullptr;
}

static int32_t packed_distance(int32_t a, int32_t b)
{
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

int32_t ansi_look_error(const AnsiColours& colours, Cell a, Cell b)
{
    if (a == b) {
        return 0;
    }
    const int8_t* la = quarter_levels(a & 0xFF);
    const int8_t* lb = quarter_levels(b & 0xFF);
    if (!colours.has_looks || la == nullptr || lb == nullptr) {
        return LOOK_FAR;
    }
    const int attr_a = a >> 8;
    const int attr_b = b >> 8;
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        sum += packed_distance(colours.looks[la[q]][attr_a], colours.looks[lb[q]][attr_b]);
    }
    return sum;
}

int32_t ansi_target_error(const AnsiColours& colours, Cell cell, const CellTarget& target)
{
    const int8_t* levels = quarter_levels(cell & 0xFF);
    if (!colours.has_looks || levels == nullptr) {
        return LOOK_FAR;
    }
    const int attr = cell >> 8;
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        sum += packed_distance(colours.looks[levels[q]][attr], target.quarter[q]);
    }
    return sum;
}
