// Per-vertex rotation and projection in floating point; X1, X2 and Y3 are held
// as floats, the other intermediate values in double.
#include "render3d/projection.h"

#include "core/globals.h"
#include "core/numeric.h"

void project_model(Model model, int32_t angle_x, int32_t angle_y, int32_t angle_z,
                   int32_t centre_x, int32_t centre_y, int32_t distance)
{
    const double cz = g_cos[angle_z];
    const double sz = g_sin[angle_z];
    const double cy = g_cos[angle_y];
    const double sy = g_sin[angle_y];
    const double cx = g_cos[angle_x];
    const double sx = g_sin[angle_x];
    for (int32_t m = 0; m < model.mesh_count; ++m) {
        Mesh& mesh = model.meshes[m];
        for (int32_t i = 0; i < mesh.vertex_count; ++i) {
            const double x = mesh.x[i];
            const double y = mesh.y[i];
            const double z = mesh.z[i];
            const float x1 = static_cast<float>(x * cz - y * sz);
            const double y1 = y * cz + x * sz;
            const float x2 = static_cast<float>(x1 * cy - z * sy);
            const double z2 = z * cy + x1 * sy;
            const float y3 = static_cast<float>(y1 * cx - z2 * sx);
            const double z3 = z2 * cx + y1 * sx;
            // W = 0 (a vertex level with the viewer) gives inf or NaN here; the
            // result is never drawn, since depth 0 rejects the face.
            const double w = z3 - distance;
            mesh.depth[i] = trunc_i32(w);
            mesh.screen_x[i] = wrap_sub(centre_x, trunc_i32(x2 * PROJECTION_SCALE / w));
            mesh.screen_y[i] = wrap_sub(centre_y, trunc_i32(y3 * PROJECTION_SCALE / w));
        }
    }
}
