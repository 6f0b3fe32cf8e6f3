// Model rotation and perspective projection with table angles: z, then y,
// then x rotation, a shift by distance, and a division with scale -256.
// Angles are g_sin/g_cos indices 0..1023 (callers mask); distances model units.
#pragma once

#include <cstdint>

#include "render3d/model.h"

constexpr double PROJECTION_SCALE = -256.0;

// Writes screen_x, screen_y (unclipped pixels) and depth (negative in front)
// of every vertex of every mesh.
void project_model(Model model, int32_t angle_x, int32_t angle_y, int32_t angle_z,
                   int32_t centre_x, int32_t centre_y, int32_t distance);
