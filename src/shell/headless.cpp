// Headless backend for the frame driver.
#include "shell/headless.h"

#include "core/globals.h"

// Drives run_frame from g_headless, whose time, position and syncs the caller sets between frames,
// and leaves the presented count and checksum there to be read back.
HeadlessState g_headless;

static uint32_t headless_now_ms() { return g_headless.now_ms; }
static HeardMusic headless_position()
{
    HeardMusic heard = {g_headless.position.order, g_headless.position.row, g_headless.syncs};
    // Taken once: otherwise each later frame would raise the flash again.
    g_headless.syncs = 0;
    return heard;
}

static void headless_present()
{
    ++g_headless.frames_presented;
    g_headless.cells_checksum = fnv1a64(g_cells, sizeof(g_cells));
}

void use_headless_platform()
{
    g_headless = HeadlessState{};
    g_platform = {headless_now_ms, headless_position, headless_present};
    reset_frame_clock();
}
