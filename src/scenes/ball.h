// Deforming environment-mapped ball (music orders 7 and 8).
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render3d/model.h"

extern Model g_ball_model;      // deformed, projected and drawn
extern Model g_ball_reference;  // untouched copy: deformation amplitudes
extern Pixel* g_ball_texture;   // 256 x 256 environment map
extern float g_ball_time;       // +6 per tick
extern float g_ball_distance;   // base viewing distance, model units
extern int32_t g_ball_beat_state;  // beats fired so far, 0..3
extern float g_ball_pulse;      // 1 on a beat, -0.05 per tick down to 0
extern float g_ball_spin;       // extra turn from the pulse, table steps
extern float g_ball_exit;       // exit movement in the last rows of order 8
extern float g_ball_fade;       // fade-in amount, 255 down to 0

void ball_load();
void ball_frame(Pixel* frame, int32_t* depth, float step);
