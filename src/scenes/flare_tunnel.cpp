// Flare tunnel: 100 rings of 10 points flying at the viewer, drawn as
// additive sprites into g_scratch, trailed into the frame, with a lens overlay
// on top. Owns g_tunnel_* and the flare gains; depths are model units,
// negative in front. Time and levels are floats in ticks.
#include "scenes/flare_tunnel.h"

#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/blit.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"
#include "render3d/point_projector.h"

Model g_tunnel_model = {nullptr, nullptr, 0};
float* g_tunnel_z = nullptr;
float g_tunnel_time = 0.0f;
float g_flare_gain = 1.0f;
float g_tunnel_fade = 255.0f;
float g_overlay_gain = 0.0f;
Pixel* g_flare_a = nullptr;
Pixel* g_flare_b = nullptr;
Pixel* g_tunnel_overlay = nullptr;
Pixel* g_tunnel_mask = nullptr;

constexpr int SPRITE_SIZE = 32;
constexpr int TUNNEL_DEPTH = 4000;  // z wraps into -4000..-1
constexpr int MAX_FLARE_SIZE = 10;
constexpr double RING_STEP = 0.6283;  // radians between the points of a ring

// Time-independent parts of the formulas, built once; each is computed
// exactly as the per-frame expression would, so the results are identical.
static double g_ring_x[TUNNEL_POINTS];     // 20 * wx * sin a
static double g_ring_y[TUNNEL_POINTS];     // 20 * wy * cos a
static double g_lens_reach_u[FRAME_SIZE];  // 10 * t, t = 1 at the centre, 0 at (0, 0)
static double g_lens_reach_v[FRAME_SIZE];  // 15 * t
// Trail weights: 0.8 and 1 - 0.8 in single precision (0.800000011920929 and
// 0.199999988079071); each product truncated on its own.
static uint8_t g_trail_old[256];
static uint8_t g_trail_new[256];
// Per-frame lens wobble, one value per column and per row.
static double g_wobble_u[FRAME_W];
static double g_wobble_v[FRAME_H];

static void tunnel_build_tables()
{
    for (int r = 0; r < TUNNEL_RINGS; ++r) {
        const double p = 0.5 * r;
        const double wx = 1 + 0.2 * std::sin(p + std::cos(0.05 * r));
        const double wy = 1 + 0.2 * std::sin(p + std::cos(0.1 * r));
        for (int j = 0; j < TUNNEL_RING_POINTS; ++j) {
            const double a = RING_STEP * j;
            g_ring_x[r * TUNNEL_RING_POINTS + j] = 20 * wx * std::sin(a);
            g_ring_y[r * TUNNEL_RING_POINTS + j] = 20 * wy * std::cos(a);
        }
    }
    const double radius = std::sqrt(2225.0);  // 40^2 + 25^2: the corner distance
    for (int y = 0; y < FRAME_H; ++y) {
        const int l = y - 25;
        for (int x = 0; x < FRAME_W; ++x) {
            const int m = x - 40;
            const double t = 1 - std::sqrt(static_cast<double>(l * l + m * m)) / radius;
            g_lens_reach_u[y * FRAME_W + x] = 10 * t;
            g_lens_reach_v[y * FRAME_W + x] = 15 * t;
        }
    }
    const double keep = static_cast<double>(0.8f);
    const double take = static_cast<double>(1.0f - 0.8f);
    for (int c = 0; c < 256; ++c) {
        g_trail_old[c] = static_cast<uint8_t>(keep * c);
        g_trail_new[c] = static_cast<uint8_t>(take * c);
    }
}

void flare_tunnel_load()
{
    if (g_tunnel_model.meshes == nullptr) {
        allocate_meshes(g_tunnel_model, 1);
        allocate_vertices(g_tunnel_model.meshes[0], TUNNEL_POINTS);
        g_tunnel_z = new float[TUNNEL_POINTS];
    }
    Mesh& mesh = g_tunnel_model.meshes[0];
    for (int r = 0; r < TUNNEL_RINGS; ++r) {
        for (int j = 0; j < TUNNEL_RING_POINTS; ++j) {
            const int i = r * TUNNEL_RING_POINTS + j;
            const double a = RING_STEP * j;
            mesh.x[i] = trunc_i32(20 * std::sin(a));
            mesh.y[i] = trunc_i32(20 * std::cos(a));
            g_tunnel_z[i] = static_cast<float>(40 * r);
        }
    }
    tunnel_build_tables();

    delete[] g_flare_b;
    delete[] g_flare_a;
    delete[] g_tunnel_overlay;
    delete[] g_tunnel_mask;
    g_flare_b = load_pcx("flare2.pcx", SPRITE_SIZE, SPRITE_SIZE);
    g_flare_a = load_pcx("flare3.pcx", SPRITE_SIZE, SPRITE_SIZE);
    g_tunnel_overlay = load_pcx("vrom.pcx", FRAME_W, FRAME_H);
    g_tunnel_mask = load_pcx("layer.pcx", FRAME_W, FRAME_H);

    g_tunnel_time = 0.0f;
    g_flare_gain = 1.0f;
    g_tunnel_fade = 255.0f;
    g_overlay_gain = 0.0f;
}

// Each ring circles the axis at radius 10 and twists with the ring number;
// the points fly 8 units per tick and wrap to 4000 units away.
static void tunnel_move_points(double time, float step)
{
    Mesh& mesh = g_tunnel_model.meshes[0];
    for (int r = 0; r < TUNNEL_RINGS; ++r) {
        const double p = 0.5 * r;
        const double cx = 10 * std::sin(p + 0.03 * time);
        const double cy = 10 * std::cos(p + 0.03 * time);
        for (int j = 0; j < TUNNEL_RING_POINTS; ++j) {
            const int i = r * TUNNEL_RING_POINTS + j;
            mesh.x[i] = trunc_i32(cx + g_ring_x[i]);
            mesh.y[i] = trunc_i32(cy + g_ring_y[i]);
            g_tunnel_z[i] = static_cast<float>(g_tunnel_z[i] + 8.0 * step);
            mesh.z[i] = trunc_i32(g_tunnel_z[i]) % TUNNEL_DEPTH - TUNNEL_DEPTH;
        }
    }
}

// Size and brightness grow from depth -449 (e = 1) to -300 (full size) and
// -284 (full brightness at gain 1); from -450 back e <= 0 and nothing shows.
FlareSprite flare_for_depth(int32_t depth, float flare_gain)
{
    const int32_t e = depth / 15 + 30;  // truncating: -16 / 15 is -1
    const int32_t size = e <= 0 ? 1 : (e < MAX_FLARE_SIZE ? e : MAX_FLARE_SIZE);
    // From e before the size limit; 0.083333336 is 1/12 in single precision.
    const double gain = e * static_cast<double>(flare_gain) * static_cast<double>(0.083333336f);
    return {size, static_cast<float>(gain)};
}

static void tunnel_draw_flares(const Pixel* sprite)
{
    const Mesh& mesh = g_tunnel_model.meshes[0];
    for (int i = 0; i < TUNNEL_POINTS; ++i) {
        if (mesh.depth[i] >= 0) {
            continue;
        }
        const FlareSprite f = flare_for_depth(mesh.depth[i], g_flare_gain);
        blit_add_scaled(sprite, g_scratch, SPRITE_SIZE, SPRITE_SIZE, f.size, f.size,
                        mesh.screen_x[i], mesh.screen_y[i], f.gain);
    }
}

// Each new frame keeps 80 % of the old one and takes 20 % of the flare layer.
static void tunnel_trail(Pixel* frame)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const Pixel o = frame[i];
        const Pixel n = g_scratch[i];
        // Two full channels give 204 + 50 = 254: no clamp needed.
        frame[i] = make_pixel(g_trail_old[pixel_r(o)] + g_trail_new[pixel_r(n)],
                              g_trail_old[pixel_g(o)] + g_trail_new[pixel_g(n)],
                              g_trail_old[pixel_b(o)] + g_trail_new[pixel_b(n)]);
    }
}

// Adds the overlay picture through a lens that pushes pixels right and down,
// most at the centre and not at all at the top-left corner.
static void lens_overlay(Pixel* frame, double time)
{
    for (int x = 0; x < FRAME_W; ++x) {
        const double m = x - 40;
        g_wobble_u[x] = std::fabs(std::cos(0.1 * m + std::cos(0.1 * m + 0.04 * time) + 0.08 * time));
    }
    for (int y = 0; y < FRAME_H; ++y) {
        const double l = y - 25;
        g_wobble_v[y] = std::fabs(std::sin(0.1 * l + std::cos(0.1 * l + 0.03 * time) + 0.08 * time));
    }
    const double gain = g_overlay_gain;
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const int i = y * FRAME_W + x;
            int32_t u = trunc_i32(x + g_lens_reach_u[i] * g_wobble_u[x]);
            int32_t v = trunc_i32(y + g_lens_reach_v[i] * g_wobble_v[y]);
            u = u < 0 ? 0 : (u > FRAME_W - 1 ? FRAME_W - 1 : u);
            v = v < 0 ? 0 : (v > FRAME_H - 1 ? FRAME_H - 1 : v);
            const Pixel s = g_tunnel_overlay[v * FRAME_W + u];
            const Pixel p = frame[i];
            frame[i] = make_pixel(clamp_channel(pixel_r(p) + trunc_i32(pixel_r(s) * gain)),
                                  clamp_channel(pixel_g(p) + trunc_i32(pixel_g(s) * gain)),
                                  clamp_channel(pixel_b(p) + trunc_i32(pixel_b(s) * gain)));
        }
    }
}

// Gains for the next frame, from the music position.
static void tunnel_update_gains(float step)
{
    const int32_t order = g_music_order;
    const int32_t row = g_music_row;
    if (order == 0) {
        g_overlay_gain = static_cast<float>(g_overlay_gain + 0.002 * step);
        if (g_overlay_gain > 1.0f) {
            g_overlay_gain = 1.0f;
        }
    } else if (order == 1 || order == 2) {
        g_flare_gain = static_cast<float>(g_flare_gain + 0.0005 * step);
        g_overlay_gain = static_cast<float>(g_overlay_gain - 0.006 * step);
        if (g_overlay_gain < 0.0f) {
            g_overlay_gain = 0.0f;
        }
    } else if (order >= 3 && order <= 14 && row >= 32) {
        // Restarts at 1 on row 32 and falls 0.0375 per row.
        g_flare_gain = static_cast<float>(1 - (row - 32) * 0.03125 * 1.2);
    }
    if (order < 17) {
        g_flare_gain = static_cast<float>(g_flare_gain * 1.1);
    }
    if (g_flare_gain < 0.0f) {
        g_flare_gain = 0.0f;
    }
    if (g_flare_gain > 1.0f) {
        g_flare_gain = 1.0f;
    }
}

void flare_tunnel_frame(Pixel* frame, int32_t*, float step)
{
    g_tunnel_time = static_cast<float>(g_tunnel_time + static_cast<double>(step));
    const double time = g_tunnel_time;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_scratch[i] = 0;
    }
    tunnel_move_points(time, step);
    // No turn about x or y and no move: every depth equals its z.
    project_points(g_tunnel_model, 0.0f, 0.0f, static_cast<float>(time * 0.001), 40, 25, 0, 0, 0);

    const Pixel* sprite = g_flare_a;
    if (g_music_order >= 15) {
        sprite = g_flare_b;
        if (g_music_order <= 18) {
            g_flare_gain = 1.0f;
        }
    }
    tunnel_draw_flares(sprite);

    fade_frame(g_scratch, trunc_i32(g_tunnel_fade));
    if (g_music_order == 1 || g_music_order == 2) {
        g_tunnel_fade = static_cast<float>(g_tunnel_fade - 2.0 * step);  // no floor
    }
    if (g_music_order >= 17) {
        for (int i = 0; i < FRAME_SIZE; ++i) {
            g_scratch[i] = sub_saturate(g_scratch[i], g_tunnel_mask[i]);
        }
    }
    tunnel_trail(frame);
    lens_overlay(frame, time);
    tunnel_update_gains(step);
}
