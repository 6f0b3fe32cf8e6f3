// Face culling on projected corners (32-bit wrapping facing test) and the two
// drawing loops over a Model's faces.
#include "render3d/culling.h"

#include "core/numeric.h"
#include "render3d/rasteriser.h"

// Decides which projected faces are worth drawing and passes them to the rasteriser. Both model
// loops go through draw_mesh, which calls face_visible for each face and draws the ones that pass
// into the caller's frame and depth buffer. They differ only in where the texture comes from.
bool face_visible(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                  int32_t x2, int32_t y2, int32_t z2)
{
    // c > 0: clockwise with rows growing down; c = 0 (edge-on) is drawn.
    const int32_t c = wrap_sub(wrap_mul(wrap_sub(y0, y1), wrap_sub(x2, x0)),
                               wrap_mul(wrap_sub(x0, x1), wrap_sub(y2, y0)));
    // Corners (0,0), (10,0), (10,10) give c = 100 and pass; swapping the last two gives -100.
    if (c < 0) {
        return false;
    }
    if (z0 >= 0 || z1 >= 0 || z2 >= 0) {
        return false;
    }
    // All three corners must be beyond the same side, so faces partly or diagonally outside still
    // reach draw_triangle.
    if (x0 < 0 && x1 < 0 && x2 < 0) {
        return false;
    }
    if (x0 > FRAME_W - 1 && x1 > FRAME_W - 1 && x2 > FRAME_W - 1) {
        return false;
    }
    if (y0 < 0 && y1 < 0 && y2 < 0) {
        return false;
    }
    if (y0 > FRAME_H - 1 && y1 > FRAME_H - 1 && y2 > FRAME_H - 1) {
        return false;
    }
    return true;
}

static void draw_mesh(const Mesh& mesh, Pixel* frame, int32_t* depth, const Pixel* texture)
{
    const int32_t* sx = mesh.screen_x;
    const int32_t* sy = mesh.screen_y;
    const int32_t* sz = mesh.depth;
    for (int32_t j = 0; j < mesh.face_count; ++j) {
        const int32_t a = mesh.face_a[j];
        const int32_t b = mesh.face_b[j];
        const int32_t c = mesh.face_c[j];
        if (face_visible(sx[a], sy[a], sz[a], sx[b], sy[b], sz[b], sx[c], sy[c], sz[c])) {
            draw_triangle(sx[a], sy[a], sz[a], sx[b], sy[b], sz[b], sx[c], sy[c], sz[c],
                          mesh.tex_u[a], mesh.tex_v[a], mesh.tex_u[b], mesh.tex_v[b],
                          mesh.tex_u[c], mesh.tex_v[c], texture, frame, depth);
        }
    }
}

void draw_model(Model model, Pixel* frame, int32_t* depth, const Pixel* texture)
{
    for (int32_t m = 0; m < model.mesh_count; ++m) {
        draw_mesh(model.meshes[m], frame, depth, texture);
    }
}

void draw_model_own_textures(Model model, Pixel* frame, int32_t* depth)
{
    for (int32_t m = 0; m < model.mesh_count; ++m) {
        // A skipped mesh leaves the depth buffer untouched too, so it hides nothing behind it.
        if (model.meshes[m].texture != nullptr) {
            draw_mesh(model.meshes[m], frame, depth, model.meshes[m].texture);
        }
    }
}
