// Flare tunnel: rings of flare sprites flying at the viewer, with a lens overlay.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render3d/model.h"

constexpr int TUNNEL_RINGS = 100;
constexpr int TUNNEL_RING_POINTS = 10;
constexpr int TUNNEL_POINTS = TUNNEL_RINGS * TUNNEL_RING_POINTS;  // point i = 10 * ring + j

extern Model g_tunnel_model;    // one mesh of 1000 points
extern float* g_tunnel_z;       // 1000 depth accumulators, only grow
extern float g_tunnel_time;     // sum of steps, ticks
extern float g_flare_gain;      // 0..1
extern float g_tunnel_fade;     // fade of the flare layer, no floor
extern float g_overlay_gain;    // 0..1
extern Pixel* g_flare_a;        // 32 x 32 "flare3.pcx", before order 15
extern Pixel* g_flare_b;        // 32 x 32 "flare2.pcx", from order 15
extern Pixel* g_tunnel_overlay; // 80 x 50 "vrom.pcx"
extern Pixel* g_tunnel_mask;    // 80 x 50 "layer.pcx"

// The sprite drawn for a point at depth (negative in front): size 1..10 pixels
// and the gain handed to the blitter (not above 0 draws nothing, above 1 acts as 1).
struct FlareSprite {
    int32_t size;
    float gain;
};
FlareSprite flare_for_depth(int32_t depth, float flare_gain);

// Builds the tunnel and lens tables, loads the pictures and sets the start state.
void flare_tunnel_load();
void flare_tunnel_frame(Pixel* frame, int32_t* depth, float step);
