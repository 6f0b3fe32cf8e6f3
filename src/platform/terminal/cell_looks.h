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
Cell ansi_clean_cell(Cell cell);

// A half block (220-223) shows the same with the opposite half and its two
// colours swapped: upper half A on B is lower half B on A, left half A on B
// is right half B on A. Other cells come back unchanged.
Cell ansi_swap_halves(Cell cell);

// A shade with its colours swapped and its coverage complemented: light shade
// A on B is dark shade B on A, medium shade A on B is medium shade B on A.
// The mean colour is the same, the glyph's dot pattern is not: only for
// pictures that may differ a little. Other cells come back unchanged.
Cell ansi_swap_shades(Cell cell);

// The clean cell with both colours replaced by the console colour the
// terminal is sent in their place (colours.same_as).
Cell ansi_clean_for(const AnsiColours& colours, Cell cell);

// Larger than any look error: cells whose look is not known (text) and differ.
constexpr int32_t LOOK_FAR = INT32_MAX;

// Sum over the four quarters (top left, top right, bottom left, bottom right)
// of the squared 6-bit RGB distance between what clean cells a and b show:
// 0 .. 4 * 3 * 63 * 63. Text (anything but a space, shade or half block) has
// no look: LOOK_FAR unless the cells are equal; likewise without looks.
int32_t ansi_look_error(const AnsiColours& colours, Cell a, Cell b);

// The colours a cell stands for: its four quarters (top left, top right,
// bottom left, bottom right) as 6-bit levels packed r | g << 8 | b << 16.
struct CellTarget {
    int32_t quarter[4];
};

// Like ansi_look_error, between what the clean cell shows and the colours it
// stands for; LOOK_FAR for text or without looks.
int32_t ansi_target_error(const AnsiColours& colours, Cell cell, const CellTarget& target);
