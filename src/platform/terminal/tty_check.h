// Whether the show has a terminal to play in, asked before anything loads:
// standard input and output on a terminal, and one that can place the cursor.
#pragma once

// True when standard input and standard output are both terminals.
bool stdio_is_terminal() noexcept;

// True for TERM=dumb (term: the value, null when unset): a terminal that
// prints lines and cannot move its cursor.
bool terminal_is_dumb(const char* term) noexcept;
