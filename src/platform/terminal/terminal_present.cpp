// Presenting: the window's size and cell shape as the frame loop asks for
// them, and per frame only the changed cells (or a one-line notice), each
// frame followed by the status question of the flow control. A frame goes
// out as far as the terminal takes it now; its rest waits in the output
// buffer and is continued on the next turns, so the frame loop (and the keys)
// never wait on the terminal. A frame the terminal is too far behind for, or
// one while the last is still going out, is skipped, and what the terminal
// shows stays what was last sent. Owns what the terminal shows (g_screen) and
// the output buffer with the frame going out.
#include "platform/terminal/terminal_shared.h"

#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>

// A frame's rest is waited for this long at most before the next (about a
// frame at 60 a second): a terminal that reads a moment late still gets
// every frame, and one that reads slowly paces the frame loop, which then
// draws no frames only to skip them, while the keys are still read each turn.
constexpr int64_t PRESENT_REST_WAIT_NS = 16000000;

static ConsoleGeometry g_geometry = {FRAME_W, FRAME_H, 0, 0};
static bool g_notice_shown = false;
static AnsiScreen g_screen;
static char g_out[ANSI_FRAME_MAX_BYTES + STATUS_QUESTION_LEN];
static size_t g_out_len = 0;   // bytes of the frame in g_out
static size_t g_out_sent = 0;  // of them written; the rest goes out next
static int g_cell_w = 0;  // cell size in pixels as the terminal answered, 0: unknown
static int g_cell_h = 0;

void present_start()
{
    g_out_len = 0;
    g_out_sent = 0;
    ansi_forget(&g_screen);
    g_notice_shown = false;
    g_screen.sync = false;
    g_screen.colours = nullptr;
    g_screen.repeat_len = 0;
    g_screen.avoid_half = 0;
    g_cell_w = 0;
    g_cell_h = 0;
}

void present_use(const AnsiColours* colours, bool sync, int repeat_len, int avoid_half)
{
    g_screen.avoid_half = avoid_half;
    g_screen.colours = colours;
    g_screen.sync = sync;
    g_screen.repeat_len = repeat_len;
}

void present_cell_answer(int cell_w, int cell_h)
{
    g_cell_w = cell_w;
    g_cell_h = cell_h;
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

// Writes what the terminal takes now of the frame going out. True when
// nothing of it is left. A frame cut by a stop or a signal (the session
// cancelled it and cleared g_torn) is dropped: the terminal was left and
// entered again since, and the next frame repaints everything.
static bool send_rest()
{
    if (g_out_sent < g_out_len && g_torn) {
        g_out_sent += tty_write_now(g_out + g_out_sent, g_out_len - g_out_sent);
    }
    if (g_out_sent < g_out_len && g_torn && !g_gone) {
        return false;
    }
    g_out_len = 0;
    g_out_sent = 0;
    g_torn = 0;
    return true;
}

// Starts the n bytes in g_out going out. Torn from before the first byte, so
// a signal that comes during the write cancels what it cut.
static void send_frame(size_t n)
{
    g_out_len = n;
    g_out_sent = 0;
    g_torn = 1;
    send_rest();
}

bool present_finish(int64_t give_up_ns, int64_t stall_ns)
{
    // A piece at a time, looking at g_torn before each: a stop that comes
    // while this waits cancels the frame, and its rest must not follow the
    // bytes that enter the show's screen again.
    int64_t stalled_at = stall_ns > 0 ? tty_now_ns() + stall_ns : give_up_ns;
    size_t taken = g_out_sent;
    while (!send_rest()) {
        const int64_t now = tty_now_ns();
        if (stall_ns > 0 && g_out_sent != taken) {
            taken = g_out_sent;
            stalled_at = now + stall_ns;  // it took some: not stalled yet
        }
        const int64_t until = stalled_at < give_up_ns ? stalled_at : give_up_ns;
        if (now >= until) {
            return false;
        }
        pollfd p = {g_out_fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>((until - now) / 1000000) + 1);
    }
    return true;
}

bool console_ready()
{
    // An ESC that may begin a delayed answer holds frames back too: if it is
    // the Esc key, the screen comes back sooner with less queued before it.
    if (!g_active) {
        return false;
    }
    keys_take_waiting();  // the answers that came since the last poll_keys
    if (!present_finish(tty_now_ns() + PRESENT_REST_WAIT_NS, 0)) {
        return false;  // the last frame is still going out
    }
    return !keys_escape_waiting() && flow_may_send(tty_now_ns());
}

void present_cells(const Cell* cells, int w, int h, int stride, int left, int top,
                   const CellTarget* targets)
{
    if (!console_ready()) {
        return;
    }
    g_notice_shown = false;
    size_t n = ansi_encode_frame(&g_screen, cells, w, h, stride, left, top, g_out, targets);
    if (n > 0 && flow_frame(tty_now_ns(), n)) {
        std::memcpy(g_out + n, STATUS_QUESTION, STATUS_QUESTION_LEN);
        n += STATUS_QUESTION_LEN;
    }
    if (n > 0) {
        send_frame(n);
    }
}

void present_notice(const char* text)
{
    if (!g_active || g_notice_shown || !send_rest()) {
        return;
    }
    g_notice_shown = true;
    send_frame(ansi_encode_notice(&g_screen, text, g_out));
}
