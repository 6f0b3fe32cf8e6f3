// Point-cloud projector: M = ((Rx x Ry) x Rz) x T in float, then per vertex
// a row-vector product in double and a division by Z'.
#include "render3d/point_projector.h"

#include <cmath>

#include "core/numeric.h"

static Matrix4 identity()
{
    Matrix4 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// a and b are taken by value, so c may be the same object as either input without overwriting
// terms that are still needed.
Matrix4& multiply_matrices(Matrix4 a, Matrix4 b, Matrix4& c)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const double sum = static_cast<double>(a.m[4 * i + 0]) * b.m[0 + j] +
                               static_cast<double>(a.m[4 * i + 1]) * b.m[4 + j] +
                               static_cast<double>(a.m[4 * i + 2]) * b.m[8 + j] +
                               static_cast<double>(a.m[4 * i + 3]) * b.m[12 + j];
            c.m[4 * i + j] = static_cast<float>(sum);
        }
    }
    return c;
}

void project_points(Model model, float ax, float ay, float az, int32_t cx, int32_t cy,
                    int32_t tx, int32_t ty, int32_t tz)
{
    // With row vectors, row 1 of rx is (0, cos, sin), so a turn of pi/2 about x carries +y to +z.
    // Likewise ry carries +x to -z and rz carries +x to +y.
    Matrix4 rx = identity();
    rx.m[5] = static_cast<float>(std::cos(static_cast<double>(ax)));
    rx.m[6] = static_cast<float>(std::sin(static_cast<double>(ax)));
    rx.m[9] = -rx.m[6];
    rx.m[10] = rx.m[5];
    Matrix4 ry = identity();
    ry.m[0] = static_cast<float>(std::cos(static_cast<double>(ay)));
    ry.m[8] = static_cast<float>(std::sin(static_cast<double>(ay)));
    ry.m[2] = -ry.m[8];
    ry.m[10] = ry.m[0];
    Matrix4 rz = identity();
    rz.m[0] = static_cast<float>(std::cos(static_cast<double>(az)));
    rz.m[1] = static_cast<float>(std::sin(static_cast<double>(az)));
    rz.m[4] = -rz.m[1];
    rz.m[5] = rz.m[0];
    Matrix4 t = identity();
    t.m[12] = static_cast<float>(tx);
    t.m[13] = static_cast<float>(ty);
    t.m[14] = static_cast<float>(tz);

    Matrix4 rxy;
    Matrix4 rxyz;
    Matrix4 m;
    // The innermost product acts first: x, y, z rotation, then translation. With t last, tx, ty
    // and tz reach e[12] to e[14] unrotated.
    multiply_matrices(multiply_matrices(multiply_matrices(rx, ry, rxy), rz, rxyz), t, m);
    const float* e = m.m;

    // The Model copy is shallow, so the results land in the caller's mesh arrays.
    for (int32_t k = 0; k < model.mesh_count; ++k) {
        Mesh& mesh = model.meshes[k];
        for (int32_t i = 0; i < mesh.vertex_count; ++i) {
            const double x = mesh.x[i];
            const double y = mesh.y[i];
            const double z = mesh.z[i];
            const double xp = x * e[0] + y * e[4] + z * e[8] + e[12];
            // yp and zp are rounded to float while xp stays double; changing either can shift a
            // truncated pixel.
            const float yp = static_cast<float>(x * e[1] + y * e[5] + z * e[9] + e[13]);
            const float zp = static_cast<float>(x * e[2] + y * e[6] + z * e[10] + e[14]);
            // Z' = 0 gives inf or NaN; those vertices have depth 0 and are never used.
            mesh.screen_x[i] = wrap_sub(cx, trunc_i32(xp * -256.0 / zp));
            // With yp = 10, zp = -100 and cy = 25 the quotient is 25.6, truncated to 25, giving
            // row 0: in front of the viewer, larger y is higher on screen.
            mesh.screen_y[i] = wrap_sub(cy, trunc_i32(yp * -256.0 / zp));
            mesh.depth[i] = trunc_i32(zp);
        }
    }
}
