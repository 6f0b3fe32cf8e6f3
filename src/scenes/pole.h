// Deforming environment-mapped pole, added over the picture (order 12 row 36
// to order 15).
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render3d/model.h"

extern Model g_pole_model;      // deformed, projected and drawn
extern Model g_pole_reference;  // untouched copy: deformation amplitudes
extern Pixel* g_pole_texture;   // 256 x 256 environment map
extern float g_pole_time;       // +3 per tick
extern float g_pole_fade_out;   // end fade level, 0 to 1 and beyond

void pole_load();
void pole_frame(Pixel* frame, int32_t* depth, float step);
