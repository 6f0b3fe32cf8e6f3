// The terminal presenter: the show's screen in the user's terminal, and the
// keyboard. The only code that changes the terminal; every way out restores it.
#pragma once

#include <string>

// Switches the terminal to the show's screen and asks it, waiting 200 ms at
// most, whether it knows synchronized updates (mode 2026; the codes are sent
// only then) and its cell size in pixels. Returns false with a message (and
// nothing changed) when stdin/stdout are not a terminal.
bool open_console(std::string* error);

// Shows g_cells in one write() of only what changed, centred in a terminal
// of 80 x 50 or more. Smaller terminals from 40 x 24 get g_frame converted at
// half size (2 x 2 pixels per cell, bottom row cut at 24 rows); below that a
// one-line notice says the size needed. A resize or Ctrl+Z/fg repaints all.
void present_cells();

// One waiting key, or -1; never waits. A bare Esc reads as 27; cursor and
// function keys, mouse and focus reports are swallowed and read as -1.
int poll_key();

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
