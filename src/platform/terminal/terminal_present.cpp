// Presenting: the window's size and cell shape as the frame loop asks for
// them, and one write() per frame of only the changed cells (or a one-line
// notice). Owns what the terminal shows (g_screen) and the output buffer.
#include "platform/terminal/terminal_shared.h"

#include <cstring>

#include <sys/ioctl.h>

static ConsoleGeometry g_geometry = {FRAME_W, FRAME_H, 0, 0};
static bool g_notice_shown = false;
static AnsiScreen g_screen;
static char g_out[ANSI_FRAME_MAX_BYTES];
static int g_cell_w = 0;  // cell size in pixels as the terminal answered, 0: unknown
static int g_cell_h = 0;

void present_start()
{
    ansi_forget(&g_screen);
    g_notice_shown = false;
    g_screen.sync = false;
    g_screen.colours = nullptr;
    g_cell_w = 0;
    g_cell_h = 0;
}

void present_use(const AnsiColours* colours, bool sync)
{
    g_screen.colours = colours;
    g_screen.sync = sync;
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

void present_cells(const Cell* cells, int w, int h, int stride, int left, int top,
                   const CellTarget* targets)
{
    if (!g_active) {
        return;
    }
    g_notice_shown = false;
    size_t n = ansi_encode_frame(&g_screen, cells, w, h, stride, left, top, g_out, targets);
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
