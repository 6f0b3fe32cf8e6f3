// Shared state of the show: the frame, depth and scratch buffers, the PCX
// palette, the trigonometric tables, the music clock and the sync flash.
// Allocated in load_all, never freed. Trig tables: 1024 steps per turn, & 1023 wraps.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/numeric.h"
#include "core/types.h"

constexpr int TRIG_STEPS = 1024;
constexpr int TRIG_MASK = TRIG_STEPS - 1;
static_assert((TRIG_STEPS & TRIG_MASK) == 0);

extern bool g_color_mode;      // false when "ascii" is on the command line
extern Pixel* g_pcx_palette;   // 256 entries, palette of the last PCX loaded
extern Pixel* g_frame;         // the picture every scene draws into
extern int32_t* g_depth;       // 16.16 depths, cleared by the scenes that use it
extern Pixel* g_scratch;       // second frame for layers and copies

extern float g_sin[TRIG_STEPS];
extern float g_cos[TRIG_STEPS];
extern Fix16 g_sin_fx[TRIG_STEPS];
extern Fix16 g_cos_fx[TRIG_STEPS];

extern int32_t g_music_order;  // set once per frame by run_frame
extern int32_t g_music_row;

// Set to 1.0 by run_frame when a sync row was heard; read and lowered by the twin tunnels.
extern std::atomic<float> g_sync_flash;

extern Cell g_cells[FRAME_SIZE];  // filled by the converter, shown by the presenter

// Fills the four trigonometric tables.
void build_trig_tables();
