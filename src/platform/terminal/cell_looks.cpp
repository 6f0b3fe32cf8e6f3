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

// Foreground coverage per quarter in fourths, by character.
struct QuarterLevels {
    int8_t level[4];
    bool known;    // false: text, no look
    bool uniform;  // all four the same (a space, a shade, the full block)
};

struct LevelTable {
    QuarterLevels of[256];
};

static constexpr LevelTable make_level_table()
{
    LevelTable t{};
    auto set = [&t](int code, int8_t a, int8_t b, int8_t c, int8_t d) {
        t.of[code] = {{a, b, c, d}, true, a == b && b == c && c == d};
    };
    set(' ', 0, 0, 0, 0);
    set(LIGHT_SHADE, 1, 1, 1, 1);
    set(LIGHT_SHADE + 1, 2, 2, 2, 2);
    set(DARK_SHADE, 3, 3, 3, 3);
    set(FULL_BLOCK, 4, 4, 4, 4);
    set(220, 0, 0, 4, 4);  // lower half
    set(221, 4, 0, 4, 0);  // left half
    set(222, 0, 4, 0, 4);  // right half
    set(223, 4, 4, 0, 0);  // upper half
    return t;
}

static constexpr LevelTable LEVELS = make_level_table();

static int32_t packed_distance(int32_t a, int32_t b)
{
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

static bool uniform_target(const CellTarget& t)
{
    return t.quarter[0] == t.quarter[1] && t.quarter[1] == t.quarter[2] && t.quarter[2] == t.quarter[3];
}

int32_t ansi_look_error(const AnsiColours& colours, Cell a, Cell b)
{
    if (a == b) {
        return 0;
    }
    const QuarterLevels& la = LEVELS.of[a & 0xFF];
    const QuarterLevels& lb = LEVELS.of[b & 0xFF];
    if (!colours.has_looks || !la.known || !lb.known) {
        return LOOK_FAR;
    }
    const int attr_a = a >> 8;
    const int attr_b = b >> 8;
    if (la.uniform && lb.uniform) {
        return 4 * packed_distance(colours.looks[la.level[0]][attr_a], colours.looks[lb.level[0]][attr_b]);
    }
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        sum += packed_distance(colours.looks[la.level[q]][attr_a], colours.looks[lb.level[q]][attr_b]);
    }
    return sum;
}

int32_t ansi_target_error(const AnsiColours& colours, Cell cell, const CellTarget& target)
{
    const QuarterLevels& levels = LEVELS.of[cell & 0xFF];
    if (!colours.has_looks || !levels.known) {
        return LOOK_FAR;
    }
    const int attr = cell >> 8;
    if (levels.uniform && uniform_target(target)) {
        return 4 * packed_distance(colours.looks[levels.level[0]][attr], target.quarter[0]);
    }
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        sum += packed_distance(colours.looks[levels.level[q]][attr], target.quarter[q]);
    }
    return sum;
}
