// Cell looks, the colder half: the shade swap and the distance between two
// cells (the per-cell ones the encoder calls are inline in the header).
#include "platform/terminal/cell_looks.h"

Cell ansi_swap_shades(Cell cell)
{
    const int code = cell & 0xFF;
    if (code < LOOK_LIGHT_SHADE || code > LOOK_DARK_SHADE) {
        return cell;
    }
    // 176 <-> 178, 177 stays: the codes sum to 354.
    return ansi_swapped_colours(cell, LOOK_LIGHT_SHADE + LOOK_DARK_SHADE - code);
}

int32_t ansi_look_error(const AnsiColours& colours, Cell a, Cell b)
{
    if (a == b) {
        return 0;
    }
    const QuarterLevels& la = QUARTER_LEVELS.of[a & 0xFF];
    const QuarterLevels& lb = QUARTER_LEVELS.of[b & 0xFF];
    if (!colours.has_looks || !la.known || !lb.known) {
        return LOOK_FAR;
    }
    const int attr_a = a >> 8;
    const int attr_b = b >> 8;
    if (la.uniform && lb.uniform) {
        return 4 * look_distance(colours.looks[la.level[0]][attr_a], colours.looks[lb.level[0]][attr_b]);
    }
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        sum += look_distance(colours.looks[la.level[q]][attr_a], colours.looks[lb.level[q]][attr_b]);
    }
    return sum;
}

