// Presenting: the window's size and cell shape as the frame loop asks for
// them, and one write() per frame of only the changed cells (or a one-line
// notice), each frame followed by the status question of the flow control;
// a frame the terminal is too far behind for is skipped, and what it shows
// stays what was last sent. Owns what the terminal shows (g_screen) and the
// output buffer.
#include "platform/terminal/terminal_shared.h"

#include <cstring>

#include <sys/ioctl.h>

static ConsoleGeometry g_geometry = {FRAME_W, FRAME_H, 0, 0};
static bool g_notice_shown = false;
static AnsiScreen g_screen;
static char g_out[ANSI_FRAME_MAX_BYTES + STATUS_QUESTION_LEN];
static int g_cell_w = 0;  // cell size in pixels as the terminal answered, 0: unknown
static int g_cell_h = 0;

void present_start()
{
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

bool console_ready()
{
    // An ESC that may begin a delayed answer holds frames back too: if it is
    // the Esc key, the screen comes back sooner with less queued before it.
    if (!g_active) {
        return false;
    }
    keys_take_waiting();  // the answers that came since the last poll_keys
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
        size_t written = tty_write_all(g_out, n, 0);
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
    size_t written = tty_write_all(g_out, n, 0);
    if (written > 0 && written < n) {
        g_torn = 1;
    }
}
