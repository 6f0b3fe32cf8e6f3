// Texture tunnel with a wavy picture wipe and a spin-out.
#pragma once

#include <cstdint>

#include "core/types.h"

constexpr Pixel TUBE_TRANSPARENT = 0x0000FFFFu;  // yellow: never shown from the picture

extern Pixel* g_tube_picture;  // 80 x 50 "tavrin3.pcx"
extern Pixel* g_tube_texture;  // 256 x 256 "green11.pcx", red and green exchanged
extern float g_tube_phase;     // tunnel scroll, +1.5 per tick
extern float g_tube_reveal;    // wipe position, +2 per tick from order 5
extern float g_tube_spin;      // spin-out, +30 per tick from order 6 row 11

// Loads the assets, builds the tunnel coordinate maps and sets the start state.
void tube_load();
void tube_frame(Pixel* frame, int32_t* depth, float step);
