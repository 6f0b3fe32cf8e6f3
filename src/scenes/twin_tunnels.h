// Twin tunnels with dark spots, masked pictures and sync flashes.
// Owns g_twin_* and g_dark_spot; levels are channel amounts 0..255, times in ticks.
#pragma once

#include <cstdint>

#include "core/types.h"

extern float g_twin_time;      // scene clock, + 1.5 per tick
extern float g_twin_flash;     // 255 at the start of orders 25, 26, 27, - 15 per tick
extern float g_twin_fade_in;   // white fade-in, 255 down by 11 per tick
extern int32_t g_twin_stage;   // flashes fired so far, 0..3

// Soft round spot, 16 x 16 levels (entry row * 16 + column), held at the blue,
// green and red bit positions: [0] level << 16, [1] level << 8, [2] level.
extern Pixel g_dark_spot[3][256];

extern Pixel* g_twin_texture;   // "green10.pcx", 256 x 256
extern Pixel* g_twin_picture1;  // "bw3.pcx", 80 x 50, shown in order 25
extern Pixel* g_twin_mask1;     // "temova.pcx", 80 x 50, red channel weighs picture 1
extern Pixel* g_twin_picture2;  // "bw2.pcx", 80 x 50, shown in order 26
extern Pixel* g_twin_mask2;     // "solvini.pcx", 80 x 50, red channel weighs picture 2

// The vanishing point offsets cannot leave these ranges: |cos|, |sin| <= 1 in
// the tables and the larger tunnel has radii 60 x 40 around (40, 25).
constexpr int TWIN_CX_MIN = -20;
constexpr int TWIN_CX_MAX = 100;
constexpr int TWIN_CY_MIN = -15;
constexpr int TWIN_CY_MAX = 65;

// CX = trunc(r x cos[f + 306] x cos[h]) + 40, CY = trunc(v x sin[f] x sin[h]) + 25,
// table indices & 1023.
void twin_vanishing_point(int32_t r, int32_t v, int32_t f, int32_t h, int32_t* cx, int32_t* cy);

// One tunnel into target (a Frame): the vanishing point at (80 - cx, 50 - cy),
// texture column (column_base - depth term) & 255, row (angle row - twist) & 255.
// cx, cy within the TWIN_ ranges above.
void twin_tunnel_draw(Pixel* target, int32_t cx, int32_t cy, int32_t column_base, int32_t twist);

// Subtracts g_dark_spot, top-left corner at (sx - 8, sy - 8), from target (a
// Frame), each channel floored at 0; the part off the screen is skipped.
void twin_dark_spot(Pixel* target, int32_t sx, int32_t sy);

void twin_tunnels_load();
void twin_tunnels_frame(Pixel* frame, int32_t* depth, float step);
