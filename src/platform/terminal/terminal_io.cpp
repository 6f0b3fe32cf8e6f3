// Reading and writing the terminal: the clock of the terminal's waits, the
// writes that go out as far as the terminal takes them now (frames) or wait
// a bounded time for a terminal that reads slowly (start-up and restore
// bytes; given up on one that is gone or stopped reading), the input reads, and bounded appends to the
// byte buffers. Times in nanoseconds of CLOCK_MONOTONIC.
#include "platform/terminal/terminal_shared.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <unistd.h>

constexpr int POLL_SLICE_MS = 100;  // a waiting write looks at the gone flag this often

// Async-signal-safe.
int64_t tty_now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

static bool is_gone_error(int error)
{
    return error == EIO || error == EBADF || error == EPIPE;
}

// Async-signal-safe. Writes what the terminal takes, waiting for it with
// poll, until give_up_ns, or until it has taken nothing for stall_ns (0: no
// such limit): a terminal that stopped reading holds nothing up for long.
// Gives up at once on a gone terminal. Returns the bytes written.
size_t tty_write_all(const char* bytes, size_t len, int64_t give_up_ns, int64_t stall_ns)
{
    size_t written = 0;
    int64_t stalled_at = stall_ns > 0 ? tty_now_ns() + stall_ns : 0;
    while (written < len && !g_gone) {
        ssize_t n = write(g_out_fd, bytes + written, len - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            stalled_at = stall_ns > 0 ? tty_now_ns() + stall_ns : 0;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int64_t now = tty_now_ns();
            int64_t until = give_up_ns;
            if (stalled_at != 0 && stalled_at < until) {
                until = stalled_at;
            }
            const int64_t left = until - now;
            if (left <= 0) {
                break;
            }
            const int wait_ms = left < POLL_SLICE_MS * 1000000LL ? static_cast<int>(left / 1000000) + 1 : POLL_SLICE_MS;
            pollfd p = {g_out_fd, POLLOUT, 0};
            if (poll(&p, 1, wait_ms) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                g_gone = 1;
            }
            continue;
        }
        if (n < 0 && is_gone_error(errno)) {
            g_gone = 1;
        }
        break;  // nothing taken and no reason to expect more
    }
    return written;
}

// Async-signal-safe. Writes what the terminal takes now, without waiting.
size_t tty_write_now(const char* bytes, size_t len)
{
    size_t written = 0;
    while (written < len && !g_gone) {
        ssize_t n = write(g_out_fd, bytes + written, len - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && is_gone_error(errno)) {
                g_gone = 1;
            }
            break;
        }
    }
    return written;
}

size_t tty_append(char* buffer, size_t used, size_t capacity, const char* text, size_t len)
{
    if (used > capacity || len > capacity - used) {
        return used;
    }
    std::memcpy(buffer + used, text, len);
    return used + len;
}

size_t tty_append(char* buffer, size_t used, size_t capacity, const char* text)
{
    return tty_append(buffer, used, capacity, text, std::strlen(text));
}

// Reads what waits on the terminal once poll has answered for it: at most
// room bytes into buffer, and the count read. In raw mode a read of nothing
// returns 0 too, so a hang-up, or readable with 0 bytes, marks the terminal
// gone (and reads nothing).
int tty_read_input(const pollfd& p, uint8_t* buffer, int room)
{
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        g_gone = 1;
        return 0;
    }
    ssize_t n = read(g_in_fd, buffer, static_cast<size_t>(room));
    if (n > 0) {
        return static_cast<int>(n);
    }
    if (n == 0 || is_gone_error(errno)) {
        g_gone = 1;
    }
    return 0;
}
