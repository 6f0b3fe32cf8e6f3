// Deforming pole: drawn into g_scratch, faded in over the previous scene during
// order 12, added channel-wise onto the frame, faded out during order 15.
// Owns g_pole_*; angles are table steps, distances model units.
#include "scenes/pole.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"
#include "render3d/culling.h"
#include "render3d/env_coords.h"
#include "render3d/model_3ds.h"
#include "render3d/projection.h"

Model g_pole_model{};
Model g_pole_reference{};
Pixel* g_pole_texture = nullptr;
float g_pole_time = 0.0f;
float g_pole_fade_out = 0.0f;

// 1/28 and 1/14 as single-precision constants: at row 50 the fade-in amount is
// just below 153 and truncates to 152.
constexpr double POLE_FADE_IN_PER_ROW = static_cast<double>(0.035714287f);
constexpr double POLE_FADE_OUT_PER_ROW = static_cast<double>(0.071428575f);

static void pole_deform(Mesh& m, const Mesh& r, double t)
{
    const int32_t n = std::min(m.vertex_count, r.vertex_count);
    for (int32_t i = 0; i < n; ++i) {
        const double a = std::sin(0.05 * m.x[i] + 0.08 * t);
        const double b = std::cos(0.03 * (m.y[i] + t));
        const double c = std::sin(0.04 * (m.z[i] + t));
        m.x[i] = trunc_i32((1 + 0.3 * (b + c)) * r.x[i]);
        m.y[i] = trunc_i32((1 + 0.3 * (a + c)) * r.y[i]);
        m.z[i] = trunc_i32((1 + 0.2 * (a + b)) * r.z[i]);
    }
}

void pole_load()
{
    load_model(g_pole_model, "tolppa.3ds");
    load_model(g_pole_reference, "tolppa.3ds");
    g_pole_texture = load_pcx("envi4.pcx", TEX_SIZE, TEX_SIZE);
}

void pole_frame(Pixel* frame, int32_t* depth, float step)
{
    g_pole_time = static_cast<float>(g_pole_time + 3.0 * step);
    const int32_t turn = trunc_i32(g_pole_time);
    const int32_t order = g_music_order;
    const int32_t row = g_music_row;

    std::fill(depth, depth + FRAME_SIZE, DEPTH_CLEAR);
    std::fill(g_scratch, g_scratch + FRAME_SIZE, 0u);
    if (order >= 13) {
        std::fill(frame, frame + FRAME_SIZE, 0u);  // during order 12 the wipe shows through
    }

    const bool has_mesh = g_pole_model.mesh_count > 0 && g_pole_reference.mesh_count > 0;
    if (has_mesh) {
        pole_deform(g_pole_model.meshes[0], g_pole_reference.meshes[0], g_pole_time);
    }
    project_model(g_pole_model, 0, 256, turn & TRIG_MASK, 40, 25, 750);
    if (has_mesh) {
        compute_env_coords(g_pole_model.meshes[0]);
    }
    draw_model(g_pole_model, g_scratch, depth, g_pole_texture);

    if (order == 12 && row >= 36) {
        fade_frame(g_scratch, trunc_i32((1 - (row - 36) * POLE_FADE_IN_PER_ROW) * 306));
    }
    for (int i = 0; i < FRAME_SIZE; ++i) {
        frame[i] = add_saturate(frame[i], g_scratch[i]);
    }
    if (order >= 15) {
        g_pole_fade_out = static_cast<float>(row * POLE_FADE_OUT_PER_ROW);
    }
    fade_frame(frame, trunc_i32(g_pole_fade_out * 255.0));
}
