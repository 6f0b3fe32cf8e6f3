// The recorder's progress bar on standard error: drawn when it is a terminal,
// after the first second, at most ten times a second.
#pragma once

#include <cstdint>

#include "shell/frame_driver.h"

struct Progress {
    bool enabled;
    uint64_t start_ns;
    uint64_t last_draw_ns = 0;

    Progress();
    // final: the last line, ended with a newline.
    void draw(uint64_t frame, MusicPosition p, bool final);
};
