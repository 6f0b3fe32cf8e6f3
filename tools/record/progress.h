// The recorder's progress on standard error, after the first second: a bar
// redrawn at most ten times a second on a terminal, else a line every ten
// seconds. The share is of the way from the start to the position the run stops at.
#pragma once

#include <cstdint>

#include "shell/frame_driver.h"

struct Progress {
    bool terminal;
    MusicPosition until;
    const char* stage;  // what is being done, "" for the frames
    uint64_t start_ns;
    uint64_t last_draw_ns = 0;
    bool enabled = true;  // off for --summary: its memory figures must not see stderr's first line

    explicit Progress(MusicPosition until, const char* stage = "");
    // final: the last line, ended with a newline.
    void draw(uint64_t frame, MusicPosition p, bool final);
};
