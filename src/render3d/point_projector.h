// Point-cloud projector: a 4 x 4 matrix from three rotations (radians) and a
// translation; points are row vectors (p' = p x M). Writes screen_x,
// screen_y and depth of every vertex; draws nothing.
#pragma once

#include <cstdint>

#include "render3d/model.h"

struct Matrix4 {
    float m[16];  // row-major, [r][c] at 4r + c; row 3 is the translation
};

// c = a x b, each sum in double, stored as float. Returns c.
Matrix4& multiply_matrices(Matrix4 a, Matrix4 b, Matrix4& c);

void project_points(Model model, float ax, float ay, float az, int32_t cx, int32_t cy,
                    int32_t tx, int32_t ty, int32_t tz);
