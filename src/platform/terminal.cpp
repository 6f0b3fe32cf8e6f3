// Terminal presenter and keyboard: raw termios input (signals kept), the
// alternate screen with the console colours set through OSC 4, and one
// write() per frame carrying only the changed cells. Owns the saved termios,
// the signal handlers and the precomputed enter and leave bytes, so every way
// out (end, Esc, quit signals, exit, crash, Ctrl+Z) restores the terminal.
#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/ansi_encoder.h"
#include "platform/key_decoder.h"

constexpr int TTY_IN = 0;
constexpr int TTY_OUT = 1;
constexpr const char* TITLE = "tavrin - Alt+Enter please";
constexpr int KEY_BUFFER_SIZE = 64;

static termios g_saved_termios;
static termios g_raw_termios;
static char g_enter_bytes[1024];
static size_t g_enter_len = 0;
static char g_leave_bytes[256];
static size_t g_leave_len = 0;

// Set by signal handlers, read by the frame loop.
static volatile sig_atomic_t g_active = 0;   // the terminal shows the show's screen
static volatile sig_atomic_t g_quit = 0;     // SIGINT, SIGTERM or SIGHUP arrived
static volatile sig_atomic_t g_resized = 1;  // size unknown: ask before the next frame
static volatile sig_atomic_t g_resumed = 0;  // continued after a stop since the last look

static ConsoleGeometry g_geometry = {FRAME_W, FRAME_H, 0, 0};
static bool g_notice_shown = false;
static AnsiScreen g_screen;
static char g_out[ANSI_FRAME_MAX_BYTES];

static uint8_t g_keys[KEY_BUFFER_SIZE];
static int g_key_len = 0;

// Async-signal-safe. A quit signal abandons a write the terminal is not taking.
static void write_all(const char* bytes, size_t len)
{
    while (len > 0) {
        ssize_t n = write(TTY_OUT, bytes, len);
        if (n > 0) {
            bytes += n;
            len -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR && !g_quit) {
            continue;
        } else {
            return;
        }
    }
}

// Async-signal-safe: only write() of precomputed bytes and tcsetattr.
static void leave_terminal()
{
    if (!g_active) {
        return;
    }
    g_active = 0;
    int saved_errno = errno;
    write_all(g_leave_bytes, g_leave_len);
    tcsetattr(TTY_IN, TCSAFLUSH, &g_saved_termios);  // keys typed during the show are dropped
    errno = saved_errno;
}

// Async-signal-safe, used again after Ctrl+Z.
static void enter_terminal()
{
    int saved_errno = errno;
    tcsetattr(TTY_IN, TCSANOW, &g_raw_termios);
    g_active = 1;
    write_all(g_enter_bytes, g_enter_len);
    g_resized = 1;  // size may differ now; repaints everything
    errno = saved_errno;
}

static void on_quit_signal(int sig)
{
    if (g_quit) {
        // Second request while the loop is stuck: restore and die of it.
        leave_terminal();
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_quit = 1;
}

static void on_resize_signal(int)
{
    g_resized = 1;
}

static void install(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

static void on_stop_signal(int)
{
    bool was_active = g_active;
    leave_terminal();
    install(SIGTSTP, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    g_resumed = 1;
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    if (was_active) {
        enter_terminal();
    }
}

static void on_continue_signal(int)
{
    g_resized = 1;  // also after a plain SIGSTOP: whatever was drawn meanwhile is gone
    g_resumed = 1;
}

static void on_crash_signal(int sig)
{
    leave_terminal();
    raise(sig);  // the handler was reset on entry: default action, core dump
}

static size_t append(char* buffer, size_t used, size_t capacity, const char* text, size_t len)
{
    if (used + len > capacity) {
        return used;
    }
    std::memcpy(buffer + used, text, len);
    return used + len;
}

static size_t append(char* buffer, size_t used, size_t capacity, const char* text)
{
    return append(buffer, used, capacity, text, std::strlen(text));
}

static void build_terminal_bytes(const int32_t palette6[16][3], int original_rows,
                                 int original_cols)
{
    char palette[ANSI_PALETTE_MAX_BYTES];
    size_t palette_len = ansi_palette_sequence(palette6, palette);
    char title[128];
    std::snprintf(title, sizeof title, "\x1b]0;%s\x1b\\", TITLE);

    size_t n = 0;
    const size_t cap = sizeof g_enter_bytes;
    n = append(g_enter_bytes, n, cap, "\x1b[22;0t");  // push the title
    n = append(g_enter_bytes, n, cap, title);
    n = append(g_enter_bytes, n, cap, "\x1b[?1049h");  // alternate screen
    n = append(g_enter_bytes, n, cap, "\x1b[?25l");    // cursor hidden
    n = append(g_enter_bytes, n, cap, "\x1b[?7l");     // no wrap at the right edge
    n = append(g_enter_bytes, n, cap, palette, palette_len);
    n = append(g_enter_bytes, n, cap, "\x1b[8;50;80t");  // ask for 80 x 50, ignored by many
    g_enter_len = n;

    n = 0;
    const size_t leave_cap = sizeof g_leave_bytes;
    n = append(g_leave_bytes, n, leave_cap, "\x1b[?2026l");  // a frame may have been cut off
    n = append(g_leave_bytes, n, leave_cap, "\x1b[0m");
    n = append(g_leave_bytes, n, leave_cap, "\x1b]104\x1b\\");  // palette back to the terminal's own
    n = append(g_leave_bytes, n, leave_cap, "\x1b[?7h");
    n = append(g_leave_bytes, n, leave_cap, "\x1b[?25h");
    n = append(g_leave_bytes, n, leave_cap, "\x1b[?1049l");
    n = append(g_leave_bytes, n, leave_cap, "\x1b[23;0t");  // pop the title
    if (original_rows > 0 && original_cols > 0 &&
        (original_rows != FRAME_H || original_cols != FRAME_W)) {
        char size[48];
        std::snprintf(size, sizeof size, "\x1b[8;%d;%dt", original_rows, original_cols);
        n = append(g_leave_bytes, n, leave_cap, size);
    }
    g_leave_len = n;
}

static void close_console_at_exit()
{
    close_console();
}

bool open_console(const int32_t palette6[16][3], std::string* error)
{
    if (!isatty(TTY_IN) || !isatty(TTY_OUT)) {
        *error = "tavrin needs a terminal: standard input and output must both be a terminal";
        return false;
    }
    if (tcgetattr(TTY_IN, &g_saved_termios) != 0) {
        *error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    g_raw_termios = g_saved_termios;
    // No echo, no line editing, no flow control, bytes as typed; Ctrl+C stays a signal.
    g_raw_termios.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    g_raw_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    g_raw_termios.c_cc[VMIN] = 0;  // reads never wait
    g_raw_termios.c_cc[VTIME] = 0;

    winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ioctl(TTY_OUT, TIOCGWINSZ, &ws);
    build_terminal_bytes(palette6, ws.ws_row, ws.ws_col);

    std::fflush(stdout);
    ansi_forget(&g_screen);
    g_notice_shown = false;
    g_key_len = 0;
    g_resumed = 0;
    enter_terminal();

    install(SIGINT, on_quit_signal, 0);
    install(SIGTERM, on_quit_signal, 0);
    install(SIGHUP, on_quit_signal, 0);
    install(SIGWINCH, on_resize_signal, SA_RESTART);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        install(sig, on_crash_signal, SA_RESETHAND | SA_NODEFER);
    }
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        at_exit_registered = true;
        std::atexit(close_console_at_exit);
    }
    return true;
}

// Cell pixels from the window's pixel size, when the terminal fills it in.
static void read_terminal_size()
{
    winsize ws;
    std::memset(&ws, 0, sizeof ws);
    if (ioctl(TTY_OUT, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        g_geometry.cols = ws.ws_col;
        g_geometry.rows = ws.ws_row;
        g_geometry.cell_w_px = ws.ws_xpixel / ws.ws_col;
        g_geometry.cell_h_px = ws.ws_ypixel / ws.ws_row;
    } else {
        g_geometry = {FRAME_W, FRAME_H, 0, 0};  // not known: assume the show's own size
    }
    if (g_geometry.cell_w_px <= 0 || g_geometry.cell_h_px <= 0) {
        g_geometry.cell_w_px = 0;  // one without the other is no shape
        g_geometry.cell_h_px = 0;
    }
}

bool console_geometry(ConsoleGeometry* out)
{
    bool changed = g_resized != 0;
    if (changed) {
        g_resized = 0;
        read_terminal_size();
        ansi_forget(&g_screen);
        g_notice_shown = false;
    }
    *out = g_geometry;
    return changed;
}

void present_cells(const Cell* cells, int w, int h, int stride, int left, int top)
{
    if (!g_active) {
        return;
    }
    g_notice_shown = false;
    size_t n = ansi_encode_frame(&g_screen, cells, w, h, stride, left, top, g_out);
    if (n > 0) {
        write_all(g_out, n);
    }
}

void present_notice(const char* text)
{
    if (!g_active || g_notice_shown) {
        return;
    }
    g_notice_shown = true;
    size_t n = ansi_encode_notice(&g_screen, text, g_out);
    write_all(g_out, n);
}

static void read_keys()
{
    if (g_key_len >= KEY_BUFFER_SIZE) {
        return;
    }
    ssize_t n = read(TTY_IN, g_keys + g_key_len, static_cast<size_t>(KEY_BUFFER_SIZE - g_key_len));
    if (n > 0) {
        g_key_len += static_cast<int>(n);
    }
}

int poll_key()
{
    if (g_key_len == 0) {
        read_keys();
    }
    if (g_key_len == 0) {
        return KEY_NONE;
    }
    int key = KEY_NONE;
    int used = decode_key(g_keys, g_key_len, &key);
    if (used == 0) {
        read_keys();  // the rest of a sequence may have arrived by now
        used = decode_key(g_keys, g_key_len, &key);
    }
    if (used == 0) {
        if (g_key_len == 1) {
            used = 1;  // ESC with nothing after it: the Esc key
            key = KEY_ESCAPE;
        } else if (g_key_len == KEY_BUFFER_SIZE) {
            used = g_key_len;  // an endless sequence: drop it
            key = KEY_NONE;
        } else {
            return KEY_NONE;  // wait for the rest
        }
    }
    std::memmove(g_keys, g_keys + used, static_cast<size_t>(g_key_len - used));
    g_key_len -= used;
    return key;
}

bool console_quit_requested()
{
    return g_quit != 0;
}

bool console_resumed()
{
    if (!g_resumed) {
        return false;
    }
    g_resumed = 0;
    return true;
}

void close_console()
{
    leave_terminal();
}
