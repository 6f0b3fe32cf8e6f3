// Headless platform backend: a clock and a music position set by the caller,
// and a presenter that keeps the last cells and counts frames. Lets tests and
// the recorder run the real frame driver with no terminal and no device.
#pragma once

#include <cstdint>

#include "core/checksum.h"  // fnv1a64, for the cells checksum
#include "shell/frame_driver.h"

struct HeadlessState {
    uint32_t now_ms = 0;
    MusicPosition position = {0, 0};
    int32_t syncs = 0;  // sync rows heard before the next frame; the frame takes them
    uint64_t frames_presented = 0;
    uint64_t cells_checksum = 0;  // FNV-1a over the last presented cells
};

extern HeadlessState g_headless;

// Points g_platform at the headless backend and resets its state and the frame clock.
void use_headless_platform();
