// Whether the show has a terminal to play in, asked before anything loads.
#pragma once

// True when standard input and standard output are both terminals.
bool stdio_is_terminal() noexcept;
