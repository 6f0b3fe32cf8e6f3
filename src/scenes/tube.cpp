// Texture tunnel: two layers of one tunnel (axis at column 90, row 25)
// scrolling at different speeds, added; then a wavy wipe to a picture and a
// rotozoomed spin-out to black. Owns g_tube_*; time and levels in ticks.
#include "scenes/tube.h"

#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"
#include "gfx2d/rotozoom.h"

Pixel* g_tube_picture = nullptr;
Pixel* g_tube_texture = nullptr;
float g_tube_phase = 0.0f;
float g_tube_reveal = 0.0f;
float g_tube_spin = 0.0f;

constexpr int TUBE_AXIS_X = 90;
constexpr int TUBE_AXIS_Y = 25;

// Texture coordinates per frame pixel; they do not change with time.
static int32_t g_tube_depth[FRAME_SIZE];  // q: -136 near the right edge .. -16 in the far corners
static int32_t g_tube_angle[FRAME_SIZE];  // k: atan2 scaled to 256 per half turn

static void tube_build_maps()
{
    const double angle_scale = static_cast<double>(-81.48973f);  // -256 / 3.1415
    for (int r = 0; r < FRAME_H; ++r) {
        const int y = r - TUBE_AXIS_Y;
        for (int c = 0; c < FRAME_W; ++c) {
            const int x = c - TUBE_AXIS_X;  // never 0: the axis is off screen
            const int d2 = (10 * y) * (10 * y) + (10 * x) * (10 * x);
            g_tube_depth[r * FRAME_W + c] = trunc_i32(-15000 / std::sqrt(static_cast<double>(d2)));
            g_tube_angle[r * FRAME_W + c] = trunc_i32(std::atan2(y, x) * angle_scale);
        }
    }
}

void tube_load()
{
    delete[] g_tube_picture;
    delete[] g_tube_texture;
    g_tube_picture = load_pcx("tavrin3.pcx", FRAME_W, FRAME_H);
    g_tube_texture = load_pcx("green11.pcx", TEX_SIZE, TEX_SIZE);
    for (int i = 0; i < TEX_PIXELS; ++i) {
        const Pixel p = g_tube_texture[i];
        g_tube_texture[i] = make_pixel(pixel_g(p), pixel_r(p), pixel_b(p));
    }
    tube_build_maps();
    g_tube_phase = 0.0f;
    g_tube_reveal = 0.0f;
    g_tube_spin = 0.0f;
}

static Pixel tube_texel(int32_t e, int i)
{
    const int32_t row = wrap_sub(e, g_tube_angle[i]) & 255;
    const int32_t col = wrap_sub(e, g_tube_depth[i]) & 255;
    return g_tube_texture[row * TEX_SIZE + col];
}

static void tube_layers(Pixel* frame)
{
    const int32_t e1 = trunc_i32(g_tube_phase * 0.5);
    const int32_t e2 = trunc_i32(g_tube_phase);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        frame[i] = add_saturate(tube_texel(e1, i), tube_texel(e2, i));
    }
}

// Mixes the picture in from the left along an edge that waves over rows and time.
static void tube_wipe(Pixel* frame)
{
    const double tenth = static_cast<double>(0.1f);
    const double fifth = static_cast<double>(0.2f);
    const double wave_y = static_cast<double>(0.3f);
    const double reveal = g_tube_reveal;
    for (int l = 0; l < FRAME_H; ++l) {
        for (int m = 0; m < FRAME_W; ++m) {
            const int i = l * FRAME_W + m;
            const Pixel pic = g_tube_picture[i];
            if (pic == TUBE_TRANSPARENT) {
                continue;
            }
            double u = tenth * reveal -
                       tenth * (m + 5 * std::sin(tenth * reveal + fifth * m + wave_y * l));
            u = u < 0 ? 0 : (u > 1 ? 1 : u);
            const double rest = 1 - u;
            const Pixel p = frame[i];
            frame[i] = make_pixel(static_cast<int>(pixel_r(pic) * u) + static_cast<int>(pixel_r(p) * rest),
                                  static_cast<int>(pixel_g(pic) * u) + static_cast<int>(pixel_g(p) * rest),
                                  static_cast<int>(pixel_b(pic) * u) + static_cast<int>(pixel_b(p) * rest));
        }
    }
}

void tube_frame(Pixel* frame, int32_t*, float step)
{
    g_tube_phase = static_cast<float>(g_tube_phase + 1.5 * step);
    tube_layers(frame);
    if (g_music_order >= 5) {
        tube_wipe(frame);
        g_tube_reveal = static_cast<float>(g_tube_reveal + 2.0 * step);
    }
    if (g_music_order == 6 && g_music_row >= 11) {
        g_tube_spin = static_cast<float>(g_tube_spin + 30.0 * step);
    }
    // While the spin is 0 this gives the frame back unchanged.
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_scratch[i] = frame[i];
        frame[i] = 0;
    }
    const double spin = g_tube_spin;
    const float scale = static_cast<float>(1 + 0.005 * spin);
    rotozoom(g_scratch, FRAME_W, FRAME_H, trunc_i32(spin * 1.6) & TRIG_MASK, scale, frame);
    fade_frame(frame, trunc_i32(spin * static_cast<double>(1.0200001f)));
}
