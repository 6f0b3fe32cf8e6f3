// The room the show runs in: the one table of hooks through which the shell
// reaches a screen, the keys, the clock and the music, and the plain types
// they pass. The terminal and sound rooms fill it for the live show
// (src/main.cpp); each room owns its state. Times on a monotonic clock.
#pragma once

#include <cstdint>
#include <string>

#include "core/types.h"

// The show ends when the music reaches this order and row.
constexpr int32_t END_ORDER = 37;
constexpr int32_t END_ROW = 122;

// How the show's colours reach the terminal (--color).
enum class ColourChoice {
    AUTO,     // the palette where the terminal takes it, else 24-bit, 256 or its own 16
    PALETTE,  // palette entries 0-15 set to the console colours
    RGB,      // 24-bit colour
    CUBE256,  // the nearest of the 256 colours
    ANSI16,   // the terminal's own 16 colours
};

// How the shade cells (176-178) are drawn (--shades).
enum class ShadeChoice {
    AUTO,   // blended where the terminal draws them from its font and takes 24-bit colour
    GLYPH,  // the font's shade characters
    BLEND,  // a space on the mixed colour (24-bit colour only)
};

struct ConsoleSettings {
    ColourChoice colour = ColourChoice::AUTO;
    ShadeChoice shades = ShadeChoice::AUTO;
    bool resize = false;  // ask the window for 80 x 50 cells, and for its old size at exit
};

// The window in cells and one cell in pixels (0 when the terminal does not say).
struct ConsoleGeometry {
    int cols;
    int rows;
    int cell_w_px;
    int cell_h_px;
};

// The music as heard now.
struct HeardMusic {
    int32_t order;  // 0..65535
    int32_t row;    // 0..65535
    int32_t syncs;  // sync rows reached since the previous read
};

struct ShowRoom {
    // Screen. problem: why the show cannot run here (no terminal, TERM=dumb),
    // or null; asked before loading. open: false with a message when the
    // screen cannot be had. close: restores everything; safe twice. after:
    // one line for after the show (colours only approximate), or null.
    const char* (*problem)();
    bool (*open)(const int32_t palette6[16][3], std::string* error, const ConsoleSettings& settings);
    void (*close)();
    const char* (*after)();
    bool (*geometry)(ConsoleGeometry* out);  // true: the window may have changed
    bool (*ready)();                         // false: behind, skip this frame
    // w x h cells (stride per row) at column left, row top; targets w x h or null.
    void (*present)(const Cell* cells, int w, int h, int stride, int left, int top,
                    const CellTarget* targets);
    void (*notice)(const char* text);  // one line instead of the picture

    // Input: keys takes all waiting keys (*stop: one ends the show); quit: a
    // quit signal or a gone screen; resumed: once after a stop and continue.
    int (*keys)(bool* stop);
    bool (*quit)();
    bool (*resumed)();

    // Time: milliseconds (wrapping at 2^32) and nanoseconds on one clock;
    // sleep_until_ns returns false when a signal cut it short.
    uint32_t (*now_ms)();
    uint64_t (*now_ns)();
    bool (*sleep_until_ns)(uint64_t deadline_ns);

    // Music: open (device, module, checks) before the screen opens, returning
    // 0 or the exit status after its message; close lets an opened music go
    // (start-up failing after it); start plays; heard is read once a frame;
    // outages is one line for after the show, or empty.
    int (*music_open)(bool mute);
    void (*music_close)();
    void (*music_start)();
    HeardMusic (*music_heard)();
    std::string (*music_outages)();
};
