// ANSI encoder: console cells to the bytes an xterm-compatible terminal needs
// to show them. No OS calls, no allocation: the presenter writes the result
// with one write(). Sends only cells that differ from what the terminal shows,
// code page 437 as UTF-8, colours through a table of escape strings chosen
// once at start-up: 16-colour SGR (console blue/red bits swapped; the
// palette set to the console colours, or the terminal's own), 24-bit SGR, or
// the nearest of the 256-colour set. Solid cells (the full block, or
// foreground equal to background) go out as a space on that colour, so no
// picture depends on the font's block glyph; a half block goes out as
// whichever of its two equal forms keeps the colours set. Where the terminal
// takes REP, a run of one character goes out as the character and CSI n b.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "platform/terminal/ansi_colours.h"
#include "platform/terminal/cell_looks.h"
#include "platform/terminal/cp437.h"

// The largest block of cells: the double-width layout, 160 x 50.
constexpr int ANSI_MAX_W = 2 * FRAME_W;
constexpr int ANSI_MAX_H = FRAME_H;
constexpr int ANSI_MAX_CELLS = ANSI_MAX_W * ANSI_MAX_H;

// The window area painted around the picture on a full repaint; a larger
// window keeps the cleared background beyond it.
constexpr int ANSI_BORDER_MAX_W = 400;
constexpr int ANSI_BORDER_MAX_H = 200;

// Worst case per cell: cursor move with 5-digit row and column (14 bytes),
// fore- and background SGR (36) and a 3-byte UTF-8 character.
constexpr size_t ANSI_CELL_MAX_BYTES = 53;
// Each border row: a cursor move (14 bytes) and its spaces, at most twice per row.
constexpr size_t ANSI_BORDER_MAX_BYTES =
    static_cast<size_t>(ANSI_BORDER_MAX_W) * ANSI_BORDER_MAX_H + 2 * 14 * ANSI_BORDER_MAX_H;
constexpr size_t ANSI_FRAME_MAX_BYTES =
    128 + ANSI_CELL_MAX_BYTES * ANSI_MAX_CELLS + ANSI_BORDER_MAX_BYTES;
constexpr size_t ANSI_NOTICE_MAX_TEXT = 200;

// Cells kept on screen: a cell that shows the colours it stands for at most
// this much worse than the new choice (ansi_look_error units: 4 quarters of
// squared 6-bit RGB distance; 120 is about 3 levels of 64 in one channel) is
// not sent again. Chosen so the blurred picture error grows by under 5 %.
constexpr int32_t ANSI_KEEP_ERROR = 120;

// What the terminal shows in the picture area, as far as the encoder knows.
struct AnsiScreen {
    Cell shown[ANSI_MAX_CELLS];  // row-major, w cells per row, solid cells as spaces
    int w = 0;               // 0: unknown, the next frame repaints everything
    int h = 0;
    int origin_x = 0;        // terminal column of the top-left cell, 0-based
    int origin_y = 0;        // terminal row of the top-left cell, 0-based
    bool sync = true;        // wrap frames in synchronized-update mode (2026): only where supported
    // The longest character (UTF-8 bytes) the terminal repeats on CSI n b
    // (REP): 0 none, 1 ASCII only (tmux), 3 every character.
    int repeat_len = 0;
    // The half block (220 lower, 223 upper) the terminal draws a pixel row
    // short of the cell, a line between rows: sent as the other one with the
    // colours swapped. 0: either.
    int avoid_half = 0;
    // The escape strings in use; null: the palette mode's, without looks, so
    // every cell that changed is sent.
    const AnsiColours* colours = nullptr;
    // Cells whose look is within this error of what is shown stay (0: every
    // cell that does not look exactly the same is sent).
    int32_t keep_error = ANSI_KEEP_ERROR;
    // The window in cells: a full repaint paints every cell around the picture
    // black with spaces (up to 400 x 200), for terminals whose clear ignores
    // the background colour. 0: only the picture is painted.
    int window_w = 0;
    int window_h = 0;
};

// Forgets what the terminal shows: the next frame clears and repaints all.
void ansi_forget(AnsiScreen* screen);

// Encodes a w x h block of cells (row stride in cells, w <= 160, h <= 50)
// placed at the 0-based terminal position (origin_x, origin_y). Only cells
// that look different from screen->shown are sent; with looks and a keep
// error, only those that show their targets (w x h, w per row) worse than the
// new cell by more than the keep error, or without targets that look further
// than it from the new cell; unless the size or origin changed or the
// screen was forgotten: then the terminal is cleared and everything is sent.
// shown[] always holds exactly what the bytes make the terminal show. The
// frame is wrapped in synchronized-update mode when screen->sync says so,
// and keeps the cursor hidden. Returns the byte count in out (at least
// ANSI_FRAME_MAX_BYTES long); 0 when nothing changed.
size_t ansi_encode_frame(AnsiScreen* screen, const Cell* cells, int w, int h, int stride,
                         int origin_x, int origin_y, char* out, const CellTarget* targets = nullptr);

// Clears the terminal and writes one line of plain ASCII text (at most
// ANSI_NOTICE_MAX_TEXT characters) at the top left; the screen is forgotten.
size_t ansi_encode_notice(AnsiScreen* screen, const char* text, char* out);
