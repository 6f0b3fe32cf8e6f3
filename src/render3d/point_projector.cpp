// Point-cloud projector (not projecting yet).
#include "render3d/point_projector.h"

Matrix4& multiply_matrices(Matrix4, Matrix4, Matrix4& c) { return c; }

void project_points(Model, float, float, float, int32_t, int32_t, int32_t, int32_t, int32_t) {}
