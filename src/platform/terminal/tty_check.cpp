// Whether the show has a terminal to play in.
#include "platform/terminal/tty_check.h"

#include <cstring>

#include <unistd.h>

bool stdio_is_terminal() noexcept
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

bool terminal_is_dumb(const char* term) noexcept
{
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}
