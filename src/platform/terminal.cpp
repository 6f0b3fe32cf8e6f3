// Terminal presenter and keyboard: raw termios input (signals kept), the
// alternate screen with the console colours set through OSC 4 where the
// terminal takes them (else 24-bit, 256 or its own 16 colours), and one
// write() per frame carrying only the changed cells. Owns the saved termios,
// the signal handlers and the precomputed enter and leave bytes, so every way
// out (end, Esc, quit and other deadly signals, exit, crash, Ctrl+Z, a gone
// terminal) restores the terminal. Reads and writes go through descriptions
// of the terminal opened non-blocking for this process alone, so a terminal
// that stops reading never holds a quit up, and the shared descriptions keep
// the file status flags they had.
#include "platform/terminal.h"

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
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/ansi_encoder.h"
#include "platform/console_answers.h"
#include "platform/key_decoder.h"

constexpr int TTY_IN = 0;
constexpr int TTY_OUT = 1;
constexpr const char* TITLE = "tavrin - Alt+Enter please";
// Input is read in chunks, and at most KEY_READ_MAX bytes a frame, so a flood
// (a paste, a long reply) is taken in quickly and still cannot hold a frame up.
constexpr int KEY_READ_CHUNK = 4096;
constexpr int KEY_READ_MAX = 65536;
constexpr int ESCAPE_FOLLOW_MS = 10;             // an ESC that nothing follows this long is the Esc key
constexpr int64_t SEQUENCE_GIVE_UP_NS = 100000000;  // an unfinished sequence idle this long is dropped
constexpr int POLL_SLICE_MS = 100;            // a waiting write looks at the quit flag this often
// The restore bytes wait this long at most for a terminal that does not read:
// briefly when quitting (signals, a gone terminal), longer after Esc or the end.
constexpr int64_t QUIT_RESTORE_WAIT_NS = 500000000;
constexpr int64_t RESTORE_WAIT_NS = 5000000000;
constexpr int64_t QUERY_WAIT_NS = 200000000;    // start-up queries: replies later than this are keys (swallowed)
// Mode 2026 (synchronized update), the cell size in pixels where the window
// does not say it, and the primary device attributes last: nearly every
// terminal answers those, and in order, so its reply says no other reply is coming.
constexpr const char* SYNC_QUERY = "\x1b[?2026$p";
constexpr const char* CELL_QUERY = "\x1b[16t";
constexpr const char* ATTRIBUTES_QUERY = "\x1b[c";
constexpr const char* SYNC_END = "\x1b[?2026l";
// Device attributes of class 6 (a plain VT102: st, which logs the title
// stack codes as unknown) or none at all: the title is left alone.
constexpr int VT102_CLASS = 6;
constexpr const char* COLOUR_NOTICE =
    "tavrin: this terminal kept its own 16 colours, so the picture's colours were only "
    "approximate (try --color 256 or --color rgb)";
constexpr const char* CANCEL = "\x18";  // CAN: ends an escape sequence a cut-off frame left open

static termios g_saved_termios;
static termios g_raw_termios;
static char g_enter_bytes[1024];
static size_t g_enter_len = 0;
static char g_leave_bytes[1024];
static size_t g_leave_len = 0;

// Set by signal handlers, read by the frame loop.
static volatile sig_atomic_t g_active = 0;   // the terminal shows the show's screen
static volatile sig_atomic_t g_quit = 0;     // SIGINT, SIGTERM or SIGHUP arrived
static volatile sig_atomic_t g_resized = 1;  // size unknown: ask before the next frame
static volatile sig_atomic_t g_resumed = 0;  // continued after a stop since the last look
static volatile sig_atomic_t g_gone = 0;     // a read or write found the terminal gone
static volatile sig_atomic_t g_sync = 0;     // the terminal supports mode 2026
static volatile sig_atomic_t g_torn = 0;     // a frame was cut off part way

// The terminal as this process alone has it open (non-blocking), or 0 and 1.
static int g_in_fd = TTY_IN;
static int g_out_fd = TTY_OUT;
static int g_cell_w = 0;  // cell size in pixels as the terminal answered, 0: unknown
static int g_cell_h = 0;

static ConsoleSettings g_settings;
static ColourMode g_colour_mode = ColourMode::PALETTE;
static AnsiColours g_colours;
static bool g_palette_set = false;  // the palette was changed: it is given back at exit
static bool g_title_set = false;    // the title was pushed and set: it is popped at exit
static int g_original_rows = 0;     // the window before a resize request
static int g_original_cols = 0;
static uint16_t g_original_colours[PALETTE_ENTRIES][3];  // as the terminal answered
static bool g_original_known[PALETTE_ENTRIES];

static ConsoleGeometry g_geometry = {FRAME_W, FRAME_H, 0, 0};
static bool g_notice_shown = false;
static AnsiScreen g_screen;
static char g_out[ANSI_FRAME_MAX_BYTES];

static KeyDecoder g_decoder;
static int g_early_keys = 0;        // keys typed before the first poll_keys (while loading)
static bool g_early_stop = false;   // and whether one of them ends the show
static int64_t g_last_input_ns = 0;

// Async-signal-safe.
static int64_t now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

static bool is_gone_error(int error)
{
    return error == EIO || error == EBADF || error == EPIPE;
}

// Async-signal-safe. Writes what the terminal takes, waiting for it with poll.
// A frame (give_up_ns 0) waits as long as the show goes on: once a quit or a
// gone terminal is known, the rest of it is dropped, a write cut short
// included. The restore bytes give up at give_up_ns. Returns the bytes written.
static size_t write_all(const char* bytes, size_t len, int64_t give_up_ns)
{
    size_t written = 0;
    while (written < len) {
        if (g_gone || (give_up_ns == 0 && g_quit)) {
            break;
        }
        ssize_t n = write(g_out_fd, bytes + written, len - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int wait_ms = POLL_SLICE_MS;
            if (give_up_ns != 0) {
                int64_t left = give_up_ns - now_ns();
                if (left <= 0) {
                    break;
                }
                wait_ms = left < POLL_SLICE_MS * 1000000LL ? static_cast<int>(left / 1000000) + 1 : POLL_SLICE_MS;
            }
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

// Async-signal-safe: only write() of precomputed bytes, poll and termios calls.
static void leave_terminal(int64_t wait_ns = QUIT_RESTORE_WAIT_NS)
{
    if (!g_active) {
        return;
    }
    g_active = 0;
    int saved_errno = errno;
    int64_t give_up = now_ns() + wait_ns;
    if (g_torn) {
        // A frame cut off part way: its escape sequence and its update are still open.
        g_torn = 0;
        write_all(CANCEL, std::strlen(CANCEL), give_up);
        if (g_sync) {
            write_all(SYNC_END, std::strlen(SYNC_END), give_up);
        }
    }
    write_all(g_leave_bytes, g_leave_len, give_up);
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
    write_all(g_enter_bytes, g_enter_len, now_ns() + RESTORE_WAIT_NS);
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

static size_t append(char* buffer, size_t used, size_t capacity, const char* text, size_t len)
{
    if (used > capacity || len > capacity - used) {
        return used;
    }
    std::memcpy(buffer + used, text, len);
    return used + len;
}

static size_t append(char* buffer, size_t used, size_t capacity, const char* text)
{
    return append(buffer, used, capacity, text, std::strlen(text));
}

// The bytes that switch to the show's screen, sent again after Ctrl+Z.
static void build_enter_bytes(const int32_t palette6[16][3], bool with_palette)
{
    size_t n = 0;
    const size_t cap = sizeof g_enter_bytes;
    if (g_title_set) {
        char title[128];
        std::snprintf(title, sizeof title, "\x1b]0;%s\x1b\\", TITLE);
        n = append(g_enter_bytes, n, cap, "\x1b[22;0t");  // push the title
        n = append(g_enter_bytes, n, cap, title);
    }
    n = append(g_enter_bytes, n, cap, "\x1b[?1049h");  // alternate screen
    n = append(g_enter_bytes, n, cap, "\x1b[?25l");    // cursor hidden
    n = append(g_enter_bytes, n, cap, "\x1b[?7l");     // no wrap at the right edge
    if (with_palette) {
        char palette[ANSI_PALETTE_MAX_BYTES];
        size_t palette_len = ansi_palette_sequence(palette6, palette);
        n = append(g_enter_bytes, n, cap, palette, palette_len);
    }
    if (g_settings.resize) {
        n = append(g_enter_bytes, n, cap, "\x1b[8;50;80t");  // ask for 80 x 50, ignored by many
    }
    g_enter_len = n;
}

// The bytes that give the terminal back: attributes reset, the screen
// cleared (a terminal without an alternate screen keeps no frame), wrap,
// cursor, the main screen, the palette entries as they were (each one the
// terminal answered for set back to its answer, the others reset one by one
// after a reset of all: terminals take one form or another), the title, the size.
static void build_leave_bytes()
{
    size_t n = 0;
    const size_t cap = sizeof g_leave_bytes;
    n = append(g_leave_bytes, n, cap, "\x1b[0m\x1b[2J\x1b[H");
    if (g_palette_set) {
        n = append(g_leave_bytes, n, cap, "\x1b]104\x1b\\");
        for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
            char text[48];
            const uint16_t* c = g_original_colours[entry];
            if (g_original_known[entry]) {
                std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", entry, c[0],
                              c[1], c[2]);
            } else {
                std::snprintf(text, sizeof text, "\x1b]104;%d\x1b\\", entry);
            }
            n = append(g_leave_bytes, n, cap, text);
        }
    }
    n = append(g_leave_bytes, n, cap, "\x1b[?7h");
    n = append(g_leave_bytes, n, cap, "\x1b[?25h");
    n = append(g_leave_bytes, n, cap, "\x1b[?1049l");
    if (g_title_set) {
        n = append(g_leave_bytes, n, cap, "\x1b[23;0t");  // pop the title
    }
    if (g_settings.resize && g_original_rows > 0 && g_original_cols > 0 &&
        (g_original_rows != FRAME_H || g_original_cols != FRAME_W)) {
        char size[48];
        std::snprintf(size, sizeof size, "\x1b[8;%d;%dt", g_original_rows, g_original_cols);
        n = append(g_leave_bytes, n, cap, size);
    }
    g_leave_len = n;
}

// Rebuilds the enter and leave bytes with no signal handler running meanwhile.
static void rebuild_terminal_bytes(const int32_t palette6[16][3], bool with_palette)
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

// Reads what waits on the terminal once poll has answered for it: at most
// room bytes into buffer, and the count read. In raw mode a read of nothing
// returns 0 too, so a hang-up, or readable with 0 bytes, marks the terminal
// gone (and reads nothing).
static int read_ready_input(const pollfd& p, uint8_t* buffer, int room)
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

// Decodes input bytes: counts the keys into *keys, and *stop when one of them ends the show.
static void decode_input(const uint8_t* bytes, int n, int* keys, bool* stop)
{
    for (int i = 0; i < n; ++i) {
        int key = decode_key_byte(&g_decoder, bytes[i]);
        if (key != KEY_NONE) {
            *keys += 1;
            *stop = *stop || is_stop_key(key);
        }
    }
    g_last_input_ns = now_ns();
}

// Sends the questions (device attributes last) and waits a moment for the
// answers. The key decoder notes its replies and the answer reader the
// colours; keys typed while loading are counted for the first poll_keys;
// answers that come later are swallowed as sequences.
static void ask_terminal(const char* questions, size_t questions_len, AnswerReader* answers)
{
    int64_t give_up = now_ns() + QUERY_WAIT_NS;
    write_all(questions, questions_len, give_up);
    uint8_t buffer[KEY_READ_CHUNK];
    g_decoder = KeyDecoder{};
    const TerminalReplies& replies = g_decoder.replies;
    while (!replies.device_attributes && !g_gone && !g_quit) {
        int64_t left = give_up - now_ns();
        if (left <= 0) {
            break;
        }
        pollfd p = {g_in_fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left / 1000000) + 1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const int n = read_ready_input(p, buffer, KEY_READ_CHUNK);
        for (int i = 0; i < n; ++i) {
            answer_reader_byte(answers, buffer[i]);
        }
        decode_input(buffer, n, &g_early_keys, &g_early_stop);
    }
    // 1 set, 2 reset: the terminal knows the mode. 0 is "not recognised", 3
    // and 4 "permanently" set or reset: nothing to switch.
    g_sync = replies.sync_mode == 1 || replies.sync_mode == 2;
    bool plausible = replies.cell_w > 0 && replies.cell_w <= 1000 && replies.cell_h > 0 &&
                     replies.cell_h <= 1000;
    g_cell_w = plausible ? replies.cell_w : 0;
    g_cell_h = plausible ? replies.cell_h : 0;
}

// "ESC ] 4 ; n ; ? ST" for the 16 entries.
static size_t append_colour_questions(char* buffer, size_t used, size_t cap)
{
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        char text[24];
        std::snprintf(text, sizeof text, "\x1b]4;%d;?\x1b\\", entry);
        used = append(buffer, used, cap, text);
    }
    return used;
}

// What to ask, and what the answers decide: the colour mode, the palette's
// originals, the title. Sets the pen's escape strings for the mode.
static void settle_terminal(const int32_t palette6[16][3], bool window_says_cells)
{
    const char* colorterm = std::getenv("COLORTERM");
    const bool truecolor = env_says_truecolor(colorterm);
    const bool blend = g_settings.shades == ShadeChoice::BLEND;
    ColourChoice choice = g_settings.colour;
    if (choice == ColourChoice::AUTO && blend && truecolor) {
        choice = ColourChoice::RGB;  // blended shades need 24-bit colour: no palette at all
    }
    const bool use_palette = choice == ColourChoice::AUTO || choice == ColourChoice::PALETTE;
    const bool check_back = choice == ColourChoice::AUTO;

    // Up to 32 colour questions, the palette, three more questions.
    char questions[3 * ANSI_PALETTE_MAX_BYTES + 64];
    const size_t cap = sizeof questions;
    size_t n = 0;
    if (use_palette) {
        n = append_colour_questions(questions, n, cap);  // the originals, to give back
        char palette[ANSI_PALETTE_MAX_BYTES];
        size_t palette_len = ansi_palette_sequence(palette6, palette);
        n = append(questions, n, cap, palette, palette_len);
        if (check_back) {
            n = append_colour_questions(questions, n, cap);  // did it take?
        }
    }
    n = append(questions, n, cap, SYNC_QUERY);
    if (!window_says_cells) {
        n = append(questions, n, cap, CELL_QUERY);
    }
    n = append(questions, n, cap, ATTRIBUTES_QUERY);
    g_palette_set = use_palette;
    rebuild_terminal_bytes(palette6, false);  // from here on, a quit gives the palette back
    AnswerReader answers;
    ask_terminal(questions, n, &answers);

    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        g_original_known[entry] = use_palette && answers.answers[entry] == (check_back ? 2 : 1);
        std::memcpy(g_original_colours[entry], answers.colour[0][entry], sizeof g_original_colours[entry]);
    }
    switch (choice) {
    case ColourChoice::AUTO: {
        int set_rgb[PALETTE_ENTRIES][3];
        for (int ansi = 0; ansi < PALETTE_ENTRIES; ++ansi) {
            ansi_console_rgb(palette6, console_to_ansi_colour(ansi), set_rgb[ansi]);
        }
        g_colour_mode = choose_colour_mode(check_palette(answers, set_rgb), truecolor,
                                           env_says_256(std::getenv("TERM"), colorterm));
        break;
    }
    case ColourChoice::PALETTE:
        g_colour_mode = ColourMode::PALETTE;
        break;
    case ColourChoice::RGB:
        g_colour_mode = ColourMode::RGB;
        break;
    case ColourChoice::CUBE256:
        g_colour_mode = ColourMode::CUBE256;
        break;
    case ColourChoice::ANSI16:
        g_colour_mode = ColourMode::ANSI16;
        break;
    }
    ansi_build_colours(&g_colours, g_colour_mode, palette6, blend);
    g_screen.colours = &g_colours;

    g_title_set = answers.attributes_class >= 0 && answers.attributes_class != VT102_CLASS;
    rebuild_terminal_bytes(palette6, g_colour_mode == ColourMode::PALETTE);
    if (g_title_set) {
        char title[128];
        int len = std::snprintf(title, sizeof title, "\x1b[22;0t\x1b]0;%s\x1b\\", TITLE);
        write_all(title, static_cast<size_t>(len), now_ns() + RESTORE_WAIT_NS);
    }
}

bool open_console(const int32_t palette6[16][3], std::string* error, const ConsoleSettings& settings)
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
    g_settings = settings;
    g_original_rows = ws.ws_row;
    g_original_cols = ws.ws_col;
    g_palette_set = false;
    g_title_set = false;
    g_colour_mode = ColourMode::PALETTE;
    g_screen.colours = nullptr;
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
    ansi_forget(&g_screen);
    g_notice_shown = false;
    g_early_keys = 0;
    g_early_stop = false;
    g_resumed = 0;
    g_gone = 0;
    g_torn = 0;
    g_sync = 0;
    g_screen.sync = false;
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
    settle_terminal(palette6, ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 && ws.ws_row > 0);
    g_screen.sync = g_sync != 0;
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        at_exit_registered = true;
        std::atexit(close_console_at_exit);
    }
    return true;
}

// Cell pixels from the window's pixel size when the terminal fills it in,
// else from the terminal's answer at start-up.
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
        // One without the other is no shape: take the answer to CSI 16 t, if any.
        g_geometry.cell_w_px = g_cell_w;
        g_geometry.cell_h_px = g_cell_h;
    }
    g_screen.window_w = g_geometry.cols;
    g_screen.window_h = g_geometry.rows;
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
        size_t written = write_all(g_out, n, 0);
        if (written > 0 && written < n) {
            g_torn = 1;
        }
    }
}

void present_notice(const char* text)
{
    if (!g_active || g_notice_shown) {
        return;
    }
    g_notice_shown = true;
    size_t n = ansi_encode_notice(&g_screen, text, g_out);
    size_t written = write_all(g_out, n, 0);
    if (written > 0 && written < n) {
        g_torn = 1;
    }
}

int poll_keys(bool* stop)
{
    int keys = g_early_keys;
    *stop = g_early_stop;
    g_early_keys = 0;
    g_early_stop = false;
    uint8_t buffer[KEY_READ_CHUNK];
    int taken = 0;
    while (taken < KEY_READ_MAX) {
        pollfd p = {g_in_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) {
            break;
        }
        const int n = read_ready_input(p, buffer, KEY_READ_CHUNK);
        if (n <= 0) {
            break;
        }
        taken += n;
        decode_input(buffer, n, &keys, stop);
    }
    if (taken < KEY_READ_MAX && key_decoder_escape_pending(g_decoder)) {
        // Sequences come in one write; an ESC still alone a moment later was typed.
        pollfd p = {g_in_fd, POLLIN, 0};
        if (poll(&p, 1, ESCAPE_FOLLOW_MS) == 0 && decode_key_end(&g_decoder) == KEY_ESCAPE) {
            keys += 1;
            *stop = true;
        }
    } else if (taken == 0 && key_decoder_in_sequence(g_decoder) &&
               now_ns() - g_last_input_ns > SEQUENCE_GIVE_UP_NS) {
        key_decoder_drop_sequence(&g_decoder);  // a garbled reply's rest never came: keys count again
    }
    return keys;
}

ColourMode console_colour_mode()
{
    return g_colour_mode;
}

const char* console_colour_notice()
{
    const bool guessed = g_settings.colour == ColourChoice::AUTO && g_colour_mode == ColourMode::ANSI16;
    return guessed ? COLOUR_NOTICE : nullptr;
}

bool console_quit_requested()
{
    return g_quit != 0 || g_gone != 0;
}

bool console_cell_pixels(int* w, int* h)
{
    if (g_cell_w <= 0 || g_cell_h <= 0) {
        return false;
    }
    *w = g_cell_w;
    *h = g_cell_h;
    return true;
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
    leave_terminal(g_quit || g_gone ? QUIT_RESTORE_WAIT_NS : RESTORE_WAIT_NS);
}
