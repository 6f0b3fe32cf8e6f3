// Whether the show has a terminal to play in.
#include "platform/terminal/tty_check.h"

#include <unistd.h>

bool stdio_is_terminal() noexcept
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}
