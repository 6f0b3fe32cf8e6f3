// The terminal presenter: the show's screen in the user's terminal, and the
// keyboard. The only code that changes the terminal; every way out restores it.
#pragma once

#include <cstdint>
#include <string>

#include "core/types.h"

// Switches the terminal to the show's screen, with palette6 (the 16 console
// colours in 6-bit levels, see ansi_palette_sequence) as its colours 0-15,
// and asks it, waiting 200 ms at most, whether it knows synchronized updates
// (mode 2026; the codes are sent only then) and its cell size in pixels.
// Returns false with a message (and nothing changed) when stdin/stdout are
// not a terminal.
bool open_console(const int32_t palette6[16][3], std::string* error);

// The window in cells and one cell in pixels (0 when the terminal does not say).
struct ConsoleGeometry {
    int cols;
    int rows;
    int cell_w_px;
    int cell_h_px;
};

// Fills *out. Returns true when the window may have changed since the last
// call (the first call, a resize, a continue after a stop): what the terminal
// showed is forgotten then, and the next present repaints everything.
bool console_geometry(ConsoleGeometry* out);

// Shows a w x h block of cells (row stride in cells; w <= 160, h <= 50) with
// its top-left cell at the 0-based terminal column left and row top: one
// write() of only the cells that changed.
void present_cells(const Cell* cells, int w, int h, int stride, int left, int top);

// Clears the terminal and shows one line of text at its top left; sends
// nothing again until the window changes or a picture was shown.
void present_notice(const char* text);

// Takes all input that is waiting (64 KiB at most a call, so a flood cannot
// hold a frame up) and returns how many keys it held; *stop is set when one
// of them ends the show (Esc, q, Q: is_stop_key). Cursor and function keys,
// mouse and focus reports and terminal replies of any length are no keys.
// Waits only after an ESC at the end of the input, 10 ms at most, to tell
// the Esc key from the start of a sequence.
int poll_keys(bool* stop);

// True once SIGINT, SIGTERM or SIGHUP asked the show to quit, or once a read
// or write found the terminal gone (hung up, closed: EIO, EBADF, EPIPE, end of
// input); the caller ends the show with status 1 either way.
bool console_quit_requested();

// The terminal's cell size in pixels as it answered CSI 16 t at start-up;
// false when it did not answer (in time) or gave nonsense.
bool console_cell_pixels(int* w, int* h);

// True once after the process was stopped (Ctrl+Z, SIGTSTP, SIGSTOP) and
// continued: the time spent stopped is not show time. Clears itself.
bool console_resumed();

// Restores the terminal exactly as it was; safe to call more than once.
void close_console();
