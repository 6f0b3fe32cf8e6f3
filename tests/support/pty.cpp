// Test pseudo-terminals: forkpty with a window size, and reading to the end.
#include "support/pty.h"

#include <cerrno>

#include <pty.h>
#include <unistd.h>

// Starts a child on a sized pseudo-terminal and drains descriptors into a string. The size is
// handed to forkpty, so the child sees it from its start.
pid_t fork_on_pty(int cols, int rows, int* master, int cell_w, int cell_h)
{
    winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_xpixel = static_cast<unsigned short>(cols * cell_w);
    ws.ws_ypixel = static_cast<unsigned short>(rows * cell_h);
    return forkpty(master, nullptr, nullptr, &ws);
}

std::string read_to_end(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (!(n < 0 && errno == EINTR)) {
            return text;
        }
    }
}
