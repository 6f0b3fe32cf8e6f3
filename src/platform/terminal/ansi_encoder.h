// ANSI encoder: console cells to the bytes an xterm-compatible terminal needs
// to show them. No OS calls, no allocation: the presenter writes the result
// with one write(). Sends only cells that differ from what the terminal shows,
// code page 437 as UTF-8, colours through a table of escape strings chosen
// once at start-up: 16-colour SGR (console blue/red bits swapped; the
// palette set to the console colours, or the terminal's own), 24-bit SGR, or
// the nearest of the 256-colour set. Solid cells (the full block, or
// foreground equal to background) go out as a space on that colour, so no
// picture depends on the font's block glyph; a half block goes out as
// whichever of its two equal forms keeps the colours set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"

// The largest block of cells: the double-width layout, 160 x 50.
constexpr int ANSI_MAX_W = 2 * FRAME_W;
constexpr int ANSI_MAX_H = FRAME_H;
constexpr int ANSI_MAX_CELLS = ANSI_MAX_W * ANSI_MAX_H;

// The window area painted around the picture on a full repaint; a larger
// window keeps the cleared background beyond it.
constexpr int ANSI_BORDER_MAX_W = 400;
constexpr int ANSI_BORDER_MAX_H = 200;

// The longest colour escape: "ESC[38;2;255;255;255;48;2;255;255;255m", 36 bytes.
constexpr size_t ANSI_COLOUR_MAX_BYTES = 39;

// Worst case per cell: cursor move with 5-digit row and column (14 bytes),
// fore- and background SGR (36) and a 3-byte UTF-8 character.
constexpr size_t ANSI_CELL_MAX_BYTES = 53;
// Each border row: a cursor move (14 bytes) and its spaces, at most twice per row.
constexpr size_t ANSI_BORDER_MAX_BYTES =
    static_cast<size_t>(ANSI_BORDER_MAX_W) * ANSI_BORDER_MAX_H + 2 * 14 * ANSI_BORDER_MAX_H;
constexpr size_t ANSI_FRAME_MAX_BYTES =
    128 + ANSI_CELL_MAX_BYTES * ANSI_MAX_CELLS + ANSI_BORDER_MAX_BYTES;
constexpr size_t ANSI_NOTICE_MAX_TEXT = 200;

// How colours reach the terminal.
enum class ColourMode {
    PALETTE,  // SGR 30-37, 90-97 (and 40-47, 100-107) with the palette set to the console colours
    RGB,      // 24-bit SGR 38;2 / 48;2: the exact console colours
    CUBE256,  // SGR 38;5 / 48;5: the nearest of the 240 fixed colours (cube and greys)
    ANSI16,   // the same codes as PALETTE, in the terminal's own colours
};

// One escape string, copied as a whole.
struct ColourSeq {
    uint8_t len;
    char bytes[ANSI_COLOUR_MAX_BYTES];
};

// The escape strings of one colour mode, built once at start-up.
struct AnsiColours {
    ColourSeq fg[16];        // by console colour
    ColourSeq bg[16];
    ColourSeq both[256];     // by attribute byte (fg low nibble, bg high)
    ColourSeq blend[3][256]; // shade 176-178 as a solid background of the mixed colour, by attribute
    ColourSeq clear;         // attributes reset, background black: before clearing the screen
    ColourSeq notice;        // attributes reset, light grey on black
    bool blend_shades;       // shade cells go out as blend[] spaces
};

// The console colour as 8-bit RGB, from 6-bit levels (scaled by 255/63,
// rounded; an entry above 63 or below 0 stands for the dark grey 21, 21, 21).
void ansi_console_rgb(const int32_t palette6[16][3], int console, int rgb[3]);

// Fills *out for mode from the console colours. blend_shades (RGB, or
// PALETTE where the terminal also takes 24-bit colour) draws the shade
// characters as their mixed colour in 24-bit: 1/4, 1/2 or 3/4 of the
// foreground over the background, each term truncated.
void ansi_build_colours(AnsiColours* out, ColourMode mode, const int32_t palette6[16][3],
                        bool blend_shades);

// The index (16-255) of the 256-colour entry nearest to an 8-bit RGB colour:
// the 6 x 6 x 6 cube (levels 0, 95, 135, 175, 215, 255) or the grey ramp
// (8 + 10 k); squared distance, the lower index on a tie.
int ansi_nearest_256(int r, int g, int b);

// What the terminal shows in the picture area, as far as the encoder knows.
struct AnsiScreen {
    Cell shown[ANSI_MAX_CELLS];  // row-major, w cells per row, solid cells as spaces
    int w = 0;               // 0: unknown, the next frame repaints everything
    int h = 0;
    int origin_x = 0;        // terminal column of the top-left cell, 0-based
    int origin_y = 0;        // terminal row of the top-left cell, 0-based
    bool sync = true;        // wrap frames in synchronized-update mode (2026): only where supported
    // The escape strings in use; null: the palette mode's.
    const AnsiColours* colours = nullptr;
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
// that differ from screen->shown are sent, unless the size or origin changed
// or the screen was forgotten: then the terminal is cleared and everything is
// sent. The frame is wrapped in synchronized-update mode when screen->sync
// says so, and keeps the cursor hidden. Returns the byte count in out (at least ANSI_FRAME_MAX_BYTES
// long); 0 when nothing changed.
size_t ansi_encode_frame(AnsiScreen* screen, const Cell* cells, int w, int h, int stride,
                         int origin_x, int origin_y, char* out);

// Clears the terminal and writes one line of plain ASCII text (at most
// ANSI_NOTICE_MAX_TEXT characters) at the top left; the screen is forgotten.
size_t ansi_encode_notice(AnsiScreen* screen, const char* text, char* out);

// OSC 4 for ANSI palette entries 0-15 holding the console colours, given as
// 6-bit levels per console index (scaled by 255/63, rounded; an entry above
// 63 stands for the dark grey 21, 21, 21). out must hold 512 bytes.
constexpr size_t ANSI_PALETTE_MAX_BYTES = 512;
size_t ansi_palette_sequence(const int32_t palette6[16][3], char* out);

// The cell as the terminal is sent it: the full block (219) or a cell whose
// foreground equals its background becomes a space with that colour as both;
// every other cell (the shades 176-178, text) is unchanged.
Cell ansi_clean_cell(Cell cell);

// A half block (220-223) shows the same with the opposite half and its two
// colours swapped: upper half A on B is lower half B on A, left half A on B
// is right half B on A. Other cells come back unchanged.
Cell ansi_swap_halves(Cell cell);

// Unicode code point of each code page 437 character (0 shows as a space).
extern const uint16_t CP437_TO_UNICODE[256];

// UTF-8 bytes of a code page 437 character; returns the length (1..3).
int cp437_utf8(uint8_t code, char* out);

// Console colour index (blue bit 0, red bit 2, bright bit 3) to the ANSI
// colour index (red bit 0, blue bit 2, bright bit 3).
constexpr int console_to_ansi_colour(int console_index)
{
    return (console_index & 0b1010) | ((console_index & 1) << 2) | ((console_index >> 2) & 1);
}
