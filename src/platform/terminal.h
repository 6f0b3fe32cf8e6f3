// The terminal presenter: the show's screen in the user's terminal, and the
// keyboard. The only code that changes the terminal; every way out restores it.
#pragma once

#include <string>

// Switches the terminal to the show's screen. Returns false with a message
// (and nothing changed) when stdin/stdout are not a terminal.
bool open_console(std::string* error);

// Writes g_cells to the terminal (only what changed).
void present_cells();

// One waiting key, or -1. A bare Esc reads as 27.
int poll_key();

// True once SIGINT, SIGTERM or SIGHUP asked the show to quit.
bool console_quit_requested();

// Restores the terminal exactly as it was; safe to call more than once.
void close_console();
