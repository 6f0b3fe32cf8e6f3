// The terminal session: raw termios input (signals kept), the show's screen
// entered and left through precomputed bytes, and the signal handlers, so
// every way out (end, Esc, quit and other deadly signals, exit, crash,
// Ctrl+Z, a gone terminal) restores the terminal. Owns the saved termios, the
// enter and leave bytes and the flags the handlers set. Reads and writes go
// through descriptions of the terminal opened non-blocking for this process
// alone, so a terminal that stops reading never holds a quit up, and the
// shared descriptions keep the file status flags they had.
#include "platform/terminal/terminal_shared.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/terminal_identity.h"

constexpr const char* SYNC_END = "\x1b[?2026l";
constexpr const char* CANCEL = "\x18";  // CAN: ends an escape sequence a cut-off frame left open
constexpr int64_t ANSWERS_WAIT_NS = 1000000000;  // status answers still coming at the end
// A terminal that takes none of the leave bytes for this long has stopped reading.
constexpr int64_t LEAVE_STALL_NS = 250000000;

static termios g_saved_termios;
static termios g_raw_termios;
static char g_enter_bytes[1024];
static size_t g_enter_len = 0;
static char g_leave_bytes[1024];
static size_t g_leave_len = 0;
static int g_original_rows = 0;  // the window before a resize request
static int g_original_cols = 0;

volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_quit = 0;
volatile sig_atomic_t g_resized = 1;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_gone = 0;
volatile sig_atomic_t g_sync = 0;
volatile sig_atomic_t g_torn = 0;
volatile sig_atomic_t g_left_whole = 1;

int g_in_fd = TTY_IN;
int g_out_fd = TTY_OUT;

ConsoleSettings g_settings;
TerminalSetup g_setup;

// Async-signal-safe: only write() of precomputed bytes, poll and termios
// calls. A frame still going out is cancelled (CAN ends the escape sequence
// it cut, and its update is closed); settle (never from a handler) first
// tries to finish it instead, unless the show is quitting, and waits, after
// the restore bytes, for the status answers still on their way, so none
// reaches the shell. A terminal that takes nothing for LEAVE_STALL_NS is not
// reading: the rest is given up on.
static void leave_terminal(int64_t wait_ns = QUIT_RESTORE_WAIT_NS, bool settle = false)
{
    if (!g_active) {
        return;
    }
    g_active = 0;
    int saved_errno = errno;
    int64_t give_up = tty_now_ns() + wait_ns;
    int64_t stall = LEAVE_STALL_NS;
    if (settle && !g_quit && !g_gone && !present_finish(give_up, stall)) {
        stall = LEAVE_STALL_NS / 5;  // it stopped reading: the leave bytes as far as it takes them at once
    }
    char bytes[sizeof g_leave_bytes + 16];
    size_t n = 0;
    if (g_torn) {
        g_torn = 0;
        n = tty_append(bytes, n, sizeof bytes, CANCEL);
        if (g_sync) {
            n = tty_append(bytes, n, sizeof bytes, SYNC_END);
        }
    }
    n = tty_append(bytes, n, sizeof bytes, g_leave_bytes, g_leave_len);
    g_left_whole = tty_write_all(bytes, n, give_up, stall) == n;
    if (settle && g_left_whole) {
        const int64_t answers_by = tty_now_ns() + ANSWERS_WAIT_NS;
        keys_await_answers(answers_by < give_up ? answers_by : give_up);
    }
    // Keys typed during the show are dropped. TCSANOW, not TCSAFLUSH: that
    // would wait for the output to drain, forever on a terminal that stopped reading.
    tcflush(TTY_IN, TCIFLUSH);
    tcsetattr(TTY_IN, TCSANOW, &g_saved_termios);
    errno = saved_errno;
}

// Async-signal-safe, used again after Ctrl+Z.
static void enter_terminal()
{
    int saved_errno = errno;
    tcsetattr(TTY_IN, TCSANOW, &g_raw_termios);
    g_active = 1;
    tty_write_all(g_enter_bytes, g_enter_len, tty_now_ns() + RESTORE_WAIT_NS);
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

// Crashes and every other signal whose default action ends the process.
static void on_deadly_signal(int sig)
{
    leave_terminal();
    raise(sig);  // the handler was reset on entry: default action (end, or core dump)
}

// The bytes that switch to the show's screen, sent again after Ctrl+Z.
static void build_enter_bytes(const int32_t palette6[16][3], bool with_palette)
{
    size_t n = 0;
    const size_t cap = sizeof g_enter_bytes;
    if (g_setup.title_set) {
        char title[128];
        std::snprintf(title, sizeof title, "\x1b]0;%s\x1b\\", TITLE);
        n = tty_append(g_enter_bytes, n, cap, "\x1b[22;0t");  // push the title
        n = tty_append(g_enter_bytes, n, cap, title);
    }
    n = tty_append(g_enter_bytes, n, cap, "\x1b[?1049h");  // alternate screen
    n = tty_append(g_enter_bytes, n, cap, "\x1b[?25l");    // cursor hidden
    n = tty_append(g_enter_bytes, n, cap, "\x1b[?7l");     // no wrap at the right edge
    if (with_palette) {
        char palette[ANSI_PALETTE_MAX_BYTES];
        size_t palette_len = g_setup.linux_palette ? linux_palette_sequence(palette6, palette)
                                             : ansi_palette_sequence(palette6, palette);
        n = tty_append(g_enter_bytes, n, cap, palette, palette_len);
    }
    if (g_settings.resize) {
        n = tty_append(g_enter_bytes, n, cap, "\x1b[8;50;80t");  // ask for 80 x 50, ignored by many
    }
    g_enter_len = n;
}

// The bytes that give the terminal back: attributes reset, the screen
// cleared (a terminal without an alternate screen keeps no frame), wrap,
// cursor, the main screen, the palette entries as they were (each one the
// terminal answered for set back to its answer, the others reset one by one
// after a reset of all: terminals take one form or another; the Linux
// console's own reset before the clear), the title, the size.
static void build_leave_bytes()
{
    size_t n = 0;
    const size_t cap = sizeof g_leave_bytes;
    if (g_setup.palette_set && g_setup.linux_palette) {
        // The console's colours, which it never told; before the clear, which
        // the framebuffer console paints in the colours set at the time.
        n = tty_append(g_leave_bytes, n, cap, LINUX_PALETTE_RESET);
    }
    n = tty_append(g_leave_bytes, n, cap, "\x1b[0m\x1b[2J\x1b[H");
    if (g_setup.palette_set && !g_setup.linux_palette) {
        n = tty_append(g_leave_bytes, n, cap, "\x1b]104\x1b\\");
        for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
            char text[48];
            const uint16_t* c = g_setup.original_colours[entry];
            if (g_setup.original_known[entry]) {
                std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", entry, c[0],
                              c[1], c[2]);
            } else {
                std::snprintf(text, sizeof text, "\x1b]104;%d\x1b\\", entry);
            }
            n = tty_append(g_leave_bytes, n, cap, text);
        }
    }
    n = tty_append(g_leave_bytes, n, cap, "\x1b[?7h");
    n = tty_append(g_leave_bytes, n, cap, "\x1b[?25h");
    n = tty_append(g_leave_bytes, n, cap, "\x1b[?1049l");
    if (g_setup.title_set) {
        n = tty_append(g_leave_bytes, n, cap, "\x1b[23;0t");  // pop the title
    }
    if (g_settings.resize && g_original_rows > 0 && g_original_cols > 0 &&
        (g_original_rows != FRAME_H || g_original_cols != FRAME_W)) {
        char size[48];
        std::snprintf(size, sizeof size, "\x1b[8;%d;%dt", g_original_rows, g_original_cols);
        n = tty_append(g_leave_bytes, n, cap, size);
    }
    g_leave_len = n;
}

void rebuild_terminal_bytes(const int32_t palette6[16][3], bool with_palette)
{
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    build_enter_bytes(palette6, with_palette);
    build_leave_bytes();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

static void close_console_at_exit()
{
    close_console();
}

// A description of the terminal behind fd that is this process's own, opened
// non-blocking (its flags touch no other program); fd itself when that fails.
static int open_own(int fd, int access)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) {
        return fd;
    }
    if (!isatty(own)) {
        close(own);
        return fd;
    }
    return own;
}

bool start_session(const int32_t palette6[16][3], int rows, int cols, std::string* error)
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

    g_original_rows = rows;
    g_original_cols = cols;
    g_setup = TerminalSetup{};
    build_enter_bytes(palette6, false);
    build_leave_bytes();
    std::fflush(stdout);
    if (g_in_fd != TTY_IN) {
        close(g_in_fd);  // opened again: start from the terminal as it is now
    }
    if (g_out_fd != TTY_OUT) {
        close(g_out_fd);
    }
    g_in_fd = open_own(TTY_IN, O_RDONLY);
    g_out_fd = open_own(TTY_OUT, O_WRONLY);
    g_resumed = 0;
    g_gone = 0;
    g_torn = 0;
    g_left_whole = 1;
    g_sync = 0;
    enter_terminal();

    install(SIGINT, on_quit_signal, 0);
    install(SIGTERM, on_quit_signal, 0);
    install(SIGHUP, on_quit_signal, 0);
    install(SIGWINCH, on_resize_signal, SA_RESTART);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    // Crashes, and every other signal that ends the process or dumps core by default.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                    SIGALRM, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPROF, SIGSYS, SIGTRAP, SIGIO, SIGPWR,
                    SIGSTKFLT}) {
        install(sig, on_deadly_signal, SA_RESETHAND | SA_NODEFER);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        install(sig, on_deadly_signal, SA_RESETHAND | SA_NODEFER);
    }
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        at_exit_registered = true;
        std::atexit(close_console_at_exit);
    }
    return true;
}

bool console_quit_requested()
{
    return g_quit != 0 || g_gone != 0;
}

bool console_resumed()
{
    if (!g_resumed) {
        return false;
    }
    g_resumed = 0;
    flow_forget();  // the input was flushed at the stop, answers with it
    return true;
}

void close_console()
{
    leave_terminal(g_quit || g_gone ? QUIT_RESTORE_WAIT_NS : RESTORE_WAIT_NS, true);
}
