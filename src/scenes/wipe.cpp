// Wavy picture wipe: the picture is revealed left to right behind a soft edge
// 50 units of V wide that ripples with two slow sine waves. Owns g_wipe_*.
#include "scenes/wipe.h"

#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"

Pixel* g_wipe_picture = nullptr;
float g_wipe_wave = 0.0f;
float g_wipe_front = 0.0f;
float g_wipe_fade = 0.0f;

void wipe_load()
{
    delete[] g_wipe_picture;
    g_wipe_picture = load_pcx("17408.pcx", FRAME_W, FRAME_H);
    g_wipe_wave = 0.0f;
    g_wipe_front = 0.0f;
    g_wipe_fade = 0.0f;
}

// Brightness 0..1 of every pixel for wave phase w and front v.
static void wipe_draw(Pixel* frame, double w, double v)
{
    // The wave constants are single precision; the 0.02 of the ramp is not.
    const double tenth = static_cast<double>(0.1f);
    const double x_wave = std::sin(static_cast<double>(0.005f) * w);
    const double y_wave = std::cos(static_cast<double>(0.0075f) * w);
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const double s = std::sin(tenth * (x * x_wave + v) + 0.25 * y * y_wave);
            double a = 0.02 * v - 0.02 * (10 * s + x + 15);
            a = a < 0 ? 0 : (a > 1 ? 1 : a);
            const Pixel p = g_wipe_picture[y * FRAME_W + x];
            frame[y * FRAME_W + x] = make_pixel(static_cast<int>(pixel_r(p) * a),
                                                static_cast<int>(pixel_g(p) * a),
                                                static_cast<int>(pixel_b(p) * a));
        }
    }
}

void wipe_frame(Pixel* frame, int32_t* depth, float step)
{
    g_wipe_wave = static_cast<float>(g_wipe_wave + 6.0 * step);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        depth[i] = DEPTH_CLEAR;
    }
    wipe_draw(frame, g_wipe_wave, g_wipe_front);  // covers every pixel: no clear needed
    g_wipe_front = static_cast<float>(g_wipe_front + 1.5 * step);
    if (g_music_order >= 12 && g_music_row >= 36) {
        g_wipe_fade = static_cast<float>((g_music_row - 36) * static_cast<double>(0.05357143f));
    }
    fade_frame(frame, trunc_i32(g_wipe_fade * 255.0));
}
