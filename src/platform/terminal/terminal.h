// The terminal presenter: the show's screen in the user's terminal, and the
// keyboard. The only code that changes the terminal; every way out restores it.
#pragma once

#include <cstdint>
#include <string>

#include "core/room.h"
#include "core/types.h"
#include "platform/terminal/ansi_encoder.h"

// Switches the terminal to the show's screen and asks it (waiting for the
// answers as long as the first one's round trip says: twice that, 200 ms at
// least, 1.5 s at most, and up to 0.6 s for the first one) whether it knows
// synchronized updates (mode 2026; the codes are sent only then), its cell size in pixels (unless the window says), its device
// attributes (asked last) and, where the palette is used, the colours of
// entries 0-15 after setting them to palette6 (the 16 console colours in
// 6-bit levels, see ansi_palette_sequence); the colours as they were come
// from a round of questions of their own before that. The answers decide
// the colour mode (settings.colour AUTO): the palette where it came back as
// set, else 24-bit where COLORTERM says truecolor or 24bit (or the terminal
// is one known to take it), else the 256 colours where TERM says so, else
// the terminal's own 16. The Linux console (TERM=linux, or its answers) gets
// its palette through its own codes and no questions about colours. With
// settings.shades AUTO the terminal is also asked its name (XTVERSION) and
// secondary device attributes, unless TERM tells: one that draws the shade
// characters from its font and takes 24-bit colour gets them blended (see
// terminal_identity.h). The window title
// is pushed, set and popped at exit only where the device attributes came
// and are not those of a plain VT102 (class 6). Returns
// false with a message (and nothing changed) when stdin/stdout are not a
// terminal.
bool open_console(const int32_t palette6[16][3], std::string* error,
                  const ConsoleSettings& settings = {});

// The colour mode in use since open_console.
ColourMode console_colour_mode();

// One line for after the show when the colours were only approximate (the
// terminal kept its own 16 colours and said nothing of more); null otherwise,
// and null when the terminal stopped reading before the show gave it back.
const char* console_colour_notice();

// Whether shade cells go out blended since open_console.
bool console_shades_blended();

// Fills *out. Returns true when the window may have changed since the last
// call (the first call, a resize, a continue after a stop): what the terminal
// showed is forgotten then, and the next present repaints everything.
bool console_geometry(ConsoleGeometry* out);

// False while the terminal is too far behind: the status question sent with
// each frame (CSI 5 n) has been unanswered for longer than a budget (0.2 s,
// or the quickest answer seen plus 0.1 s), or more bytes are unanswered than
// the link, at the rate the answers show, takes in the quickest round trip
// plus 0.1 s. A terminal that has never answered is never behind; one that
// has not answered for 2 s (never, or no more) is no longer waited for, and
// is asked again every 2 s whether it answers again.
bool console_ready();

// Shows a w x h block of cells (row stride in cells; w <= 160, h <= 50) with
// its top-left cell at the 0-based terminal column left and row top: one
// write() of only the cells that changed, and the status question. Skipped
// (nothing sent, nothing forgotten) while console_ready() is false. targets
// (w x h, w per row, or null): the colours each cell stands for, so cells
// nearly as good may stay.
void present_cells(const Cell* cells, int w, int h, int stride, int left, int top,
                   const CellTarget* targets = nullptr);

// Clears the terminal and shows one line of text at its top left; sends
// nothing again until the window changes or a picture was shown.
void present_notice(const char* text);

// Takes all input that is waiting (a flood past 64 KiB, a paste, for up to
// 50 ms more a call as the terminal sends it, so it is taken in quickly and
// still cannot hold the picture up) and returns how many keys it held; *stop is set when one
// of them ends the show (Esc, q, Q: is_stop_key). Cursor and function keys,
// mouse and focus reports and terminal replies of any length are no keys.
// Waits only after an ESC at the end of the input, 10 ms at most, to tell
// the Esc key from the start of a sequence; while a status answer is due
// that ESC is kept instead, across calls, until the rest of a sequence
// comes or 0.4 s pass (answers cut by a network pause never end the show).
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
