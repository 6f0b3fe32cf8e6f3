// Deforming ball: wobbles against a reference copy of its mesh, spins on two
// axes, kicks into reverse spin on three beats and leaves to the right.
// Owns g_ball_*; angles are table steps (1024 per turn), distances model units.
#include "scenes/ball.h"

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

Model g_ball_model{};
Model g_ball_reference{};
Pixel* g_ball_texture = nullptr;
float g_ball_time = 0.0f;
float g_ball_distance = 100.0f;
int32_t g_ball_beat_state = 0;
float g_ball_pulse = 0.0f;
float g_ball_spin = 0.0f;
float g_ball_exit = 0.0f;
float g_ball_fade = 255.0f;

// Beats at order 7 row 32, order 8 row 0 and order 8 row 32, each at the first
// frame that reaches it; returns the pulse level after this frame's beats.
static float ball_beats(float pulse)
{
    const int32_t order = g_music_order;
    const int32_t row = g_music_row;
    if (g_ball_beat_state == 0) {
        if (order == 7 && row >= 32) {
            pulse = 1.0f;
            g_ball_beat_state = 1;
        }
    } else if (g_ball_beat_state == 1) {
        if (order == 8) {
            pulse = 1.0f;
            g_ball_beat_state = row >= 32 ? 3 : 2;
        }
    } else if (g_ball_beat_state == 2) {
        if (order == 8 && row >= 32) {
            pulse = 1.0f;
            g_ball_beat_state = 3;
        }
    }
    return pulse;
}

// Phases from the current (deformed) shape, amplitudes from the reference.
static void ball_deform(Mesh& m, const Mesh& r, double t)
{
    const int32_t n = std::min(m.vertex_count, r.vertex_count);
    for (int32_t i = 0; i < n; ++i) {
        const double a = std::sin(0.12 * m.x[i] + 0.055 * t);
        const double b = std::cos(0.12 * m.y[i] + 0.025 * t);
        const double c = std::cos(0.12 * m.z[i] + 0.015 * t);
        m.x[i] = trunc_i32((1 + 0.2 * (b + c)) * r.x[i]);
        m.y[i] = trunc_i32((1 + 0.2 * (a + c)) * r.y[i]);
        m.z[i] = trunc_i32((1 + 0.2 * (a + b)) * r.z[i]);
    }
}

void ball_load()
{
    load_model(g_ball_model, "pallo.3ds");
    load_model(g_ball_reference, "pallo.3ds");
    g_ball_texture = load_pcx("envi3.pcx", TEX_SIZE, TEX_SIZE);
}

void ball_frame(Pixel* frame, int32_t* depth, float step)
{
    const double s = step;
    g_ball_time = static_cast<float>(g_ball_time + 6 * s);
    std::fill(frame, frame + FRAME_SIZE, 0u);
    std::fill(depth, depth + FRAME_SIZE, DEPTH_CLEAR);
    g_ball_distance = static_cast<float>(std::min(g_ball_distance + 2 * s, 300.0));

    const float g = ball_beats(g_ball_pulse);
    g_ball_spin = static_cast<float>(g_ball_spin + g * s * 40);
    g_ball_pulse = static_cast<float>(std::max(0.0, g - 0.05 * s));

    const bool has_mesh = g_ball_model.mesh_count > 0 && g_ball_reference.mesh_count > 0;
    if (has_mesh) {
        ball_deform(g_ball_model.meshes[0], g_ball_reference.meshes[0], g_ball_time);
    }
    if (g_music_order == 8 && g_music_row >= 55) {
        g_ball_exit = static_cast<float>(g_ball_exit + (g_music_row - 55) * s * 2);
    }

    const int32_t t = trunc_i32(g_ball_time);
    const int32_t p = trunc_i32(g_ball_spin);
    const int32_t sway = trunc_i32(-20 * std::sin(0.005 * g_ball_time));
    const int32_t centre_x = trunc_i32((40 - sway) + static_cast<double>(g_ball_exit));
    const int32_t distance = trunc_i32(g_ball_distance - 5.0 * g_ball_exit);
    project_model(g_ball_model, (t & 511) * 2, wrap_sub(t, p) & TRIG_MASK, 512, centre_x, 25,
                  distance);
    // The base distance grows twice per frame: the projection saw up to 300, the
    // next frame starts from at most 280.
    g_ball_distance = static_cast<float>(std::min(g_ball_distance + 2 * s, 280.0));

    if (has_mesh) {
        compute_env_coords(g_ball_model.meshes[0]);
    }
    draw_model(g_ball_model, frame, depth, g_ball_texture);

    g_ball_fade = static_cast<float>(g_ball_fade - 4 * s);
    fade_frame(frame, trunc_i32(g_ball_fade));
    if (g_ball_fade < 0) {
        g_ball_fade = 0.0f;
    }
}
