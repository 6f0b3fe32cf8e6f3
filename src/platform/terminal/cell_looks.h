// What a console cell looks like on a terminal: the forms of a cell that show
// the same (a solid cell as a space, a half block with its halves swapped, a
// shade as its complement), and how far apart two cells look, as the squared
// 6-bit distance of their four quarters' mean colours.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "platform/terminal/ansi_colours.h"

// The cell as the terminal is sent it: the full block (219) or a cell whose
// foreground equals its background becomes a space with that colour as both;
// every other cell (the shades 176-178, text) is unchanged.
inline Cell ansi_clean_cell(Cell cell);  // defined below

// A half block (220-223) shows the same with the opposite half and its two
// colours swapped: upper half A on B is lower half B on A, left half A on B
// is right half B on A. Other cells come back unchanged.
inline Cell ansi_swap_halves(Cell cell);  // defined below

// A shade with its colours swapped and its coverage complemented: light shade
// A on B is dark shade B on A, medium shade A on B is medium shade B on A.
// The mean colour is the same, the glyph's dot pattern is not: only for
// pictures that may differ a little. Other cells come back unchanged.
Cell ansi_swap_shades(Cell cell);

// The clean cell with both colours replaced by the console colour the
// terminal is sent in their place (colours.same_as).
inline Cell ansi_clean_for(const AnsiColours& colours, Cell cell);  // defined below

// Larger than any look error: cells whose look is not known (text) and differ.
constexpr int32_t LOOK_FAR = INT32_MAX;

// Sum over the four quarters (top left, top right, bottom left, bottom right)
// of the squared 6-bit RGB distance between what clean cells a and b show:
// 0 .. 4 * 3 * 63 * 63. Text (anything but a space, shade or half block) has
// no look: LOOK_FAR unless the cells are equal; likewise without looks.
int32_t ansi_look_error(const AnsiColours& colours, Cell a, Cell b);

// CellTarget (core/types.h): the colours a cell stands for, per quarter.

// Like ansi_look_error, between what the clean cell shows and the colours it
// stands for; LOOK_FAR for text or without looks.
inline int32_t ansi_target_error(const AnsiColours& colours, Cell cell, const CellTarget& target);  // defined below

// The hot ones, inline: the encoder calls them for every cell of every frame.

constexpr int LOOK_FULL_BLOCK = 219;
constexpr int LOOK_LIGHT_SHADE = 176;
constexpr int LOOK_DARK_SHADE = 178;

// Foreground coverage per quarter in fourths, by character.
struct QuarterLevels {
    int8_t level[4];
    bool known;    // false: text, no look
    bool uniform;  // all four the same (a space, a shade, the full block)
};

struct LevelTable {
    QuarterLevels of[256];
};

constexpr LevelTable make_level_table()
{
    LevelTable t{};
    auto set = [&t](int code, int8_t a, int8_t b, int8_t c, int8_t d) {
        t.of[code] = {{a, b, c, d}, true, a == b && b == c && c == d};
    };
    set(' ', 0, 0, 0, 0);
    set(LOOK_LIGHT_SHADE, 1, 1, 1, 1);
    set(LOOK_LIGHT_SHADE + 1, 2, 2, 2, 2);
    set(LOOK_DARK_SHADE, 3, 3, 3, 3);
    set(LOOK_FULL_BLOCK, 4, 4, 4, 4);
    set(220, 0, 0, 4, 4);  // lower half
    set(221, 4, 0, 4, 0);  // left half
    set(222, 0, 4, 0, 4);  // right half
    set(223, 4, 4, 0, 0);  // upper half
    return t;
}

inline constexpr LevelTable QUARTER_LEVELS = make_level_table();

inline int32_t look_distance(int32_t a, int32_t b)
{
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

inline bool look_uniform_target(const CellTarget& t)
{
    return t.quarter[0] == t.quarter[1] && t.quarter[1] == t.quarter[2] && t.quarter[2] == t.quarter[3];
}

inline Cell ansi_swapped_colours(Cell cell, int code)
{
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    return static_cast<Cell>(code | bg << 8 | fg << 12);
}

inline Cell ansi_clean_cell(Cell cell)
{
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    if ((cell & 0xFF) == LOOK_FULL_BLOCK) {
        return static_cast<Cell>(fg << 12 | fg << 8 | ' ');
    }
    if (fg == bg) {
        return static_cast<Cell>((cell & 0xFF00) | ' ');
    }
    return cell;
}

inline Cell ansi_swap_halves(Cell cell)
{
    const int code = cell & 0xFF;
    if (code < 220 || code > 223) {
        return cell;
    }
    // 220 <-> 223 and 221 <-> 222: the codes of each pair sum to 443.
    return ansi_swapped_colours(cell, 443 - code);
}

inline Cell ansi_clean_for(const AnsiColours& colours, Cell cell)
{
    const int fg = colours.same_as[(cell >> 8) & 15];
    const int bg = colours.same_as[cell >> 12];
    return ansi_clean_cell(static_cast<Cell>((cell & 0xFF) | fg << 8 | bg << 12));
}

inline int32_t ansi_target_error(const AnsiColours& colours, Cell cell, const CellTarget& target)
{
    const QuarterLevels& levels = QUARTER_LEVELS.of[cell & 0xFF];
    if (!colours.has_looks || !levels.known) {
        return LOOK_FAR;
    }
    const int attr = cell >> 8;
    if (levels.uniform && look_uniform_target(target)) {
        return 4 * look_distance(colours.looks[levels.level[0]][attr], target.quarter[0]);
    }
    int32_t sum = 0;
    for (int q = 0; q < 4; ++q) {
        sum += look_distance(colours.looks[levels.level[q]][attr], target.quarter[q]);
    }
    return sum;
}
