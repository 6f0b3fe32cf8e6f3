// Tangent lens: texture coordinates scaled by 1 + |tan| of the distance from a
// drifting centre, darkened towards the ring where the tangent explodes.
// Owns g_tangent_*.
#include "scenes/tangent_lens.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"

float g_tangent_time = 0.0f;
float g_tangent_fade = 255.0f;
Pixel* g_tangent_picture = nullptr;

// The drift moves the lens centre by trunc(ox), trunc(oy) in -30..30, so the
// coordinates x = c + trunc(ox) - 40 and y = r + trunc(oy) - 25 stay in these ranges.
constexpr int DRIFT_MAX = 30;
constexpr int LENS_X_MIN = -40 - DRIFT_MAX;
constexpr int LENS_X_MAX = 39 + DRIFT_MAX;
constexpr int LENS_Y_MIN = -25 - DRIFT_MAX;
constexpr int LENS_Y_MAX = 24 + DRIFT_MAX;
constexpr int LENS_W = LENS_X_MAX - LENS_X_MIN + 1;  // 140
constexpr int LENS_H = LENS_Y_MAX - LENS_Y_MIN + 1;  // 110

// Per lens coordinate: 0.8 x x x L and 0.8 x y x L in double (the drift is
// subtracted before truncating), and the darkening trunc(35 q) limited to 255,
// repeated in all three channels.
static double g_lens_u[LENS_W * LENS_H];
static double g_lens_v[LENS_W * LENS_H];
static Pixel g_lens_dark[LENS_W * LENS_H];

static void tangent_build_tables()
{
    const double s = std::sqrt(7925.0);  // 70^2 + 55^2: the largest distance
    const double pi_f = static_cast<double>(3.1415f);
    for (int y = LENS_Y_MIN; y <= LENS_Y_MAX; ++y) {
        for (int x = LENS_X_MIN; x <= LENS_X_MAX; ++x) {
            int e = (y - LENS_Y_MIN) * LENS_W + (x - LENS_X_MIN);
            double d = std::sqrt(static_cast<double>(x * x + y * y));
            double q = std::fabs(std::tan(d * pi_f / s));  // below 700 on the integer grid
            double l = 1.0 + q;
            g_lens_u[e] = 0.8 * x * l;
            g_lens_v[e] = 0.8 * y * l;
            int32_t dark = clamp_channel(trunc_i32(35.0 * q));
            g_lens_dark[e] = make_pixel(dark, dark, dark);
        }
    }
}

void tangent_lens_draw(Pixel* frame, float ox, float oy)
{
    const int32_t tx = trunc_i32(ox);
    const int32_t ty = trunc_i32(oy);
    assert(tx >= -DRIFT_MAX && tx <= DRIFT_MAX && ty >= -DRIFT_MAX && ty <= DRIFT_MAX);
    const double ox8 = 8.0 * ox;
    const double oy8 = 8.0 * oy;
    for (int r = 0; r < FRAME_H; ++r) {
        int y = r + ty - 25;
        int e0 = (y - LENS_Y_MIN) * LENS_W + (tx - 40 - LENS_X_MIN);
        Pixel* out = &frame[r * FRAME_W];
        for (int c = 0; c < FRAME_W; ++c) {
            int e = e0 + c;
            int32_t u = trunc_i32(g_lens_u[e] - ox8) & 255;
            int32_t v = trunc_i32(g_lens_v[e] - oy8) & 255;
            out[c] = sub_saturate(g_tangent_picture[v * TEX_SIZE + u], g_lens_dark[e]);
        }
    }
}

void tangent_lens_load()
{
    tangent_build_tables();
    g_tangent_picture = load_pcx("green3.pcx", TEX_SIZE, TEX_SIZE);
}

void tangent_lens_frame(Pixel* frame, int32_t*, float step)
{
    g_tangent_time = static_cast<float>(g_tangent_time + step);
    const double t = g_tangent_time;
    const float ox = static_cast<float>(30.0 * std::cos(0.04 * t));
    const float oy = static_cast<float>(30.0 * std::sin(0.02 * t));
    tangent_lens_draw(frame, ox, oy);

    fade_frame(frame, trunc_i32(g_tangent_fade));
    g_tangent_fade = static_cast<float>(g_tangent_fade - 3.0 * step);
}
