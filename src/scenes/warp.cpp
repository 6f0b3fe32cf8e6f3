// Warped rotozoom: a 256 x 256 texture turned about the screen centre and
// zoomed by the distance from a wandering point, with a diagonal wobble; in
// order 28 a picture shows through a mask. Owns g_warp_*.
#include "scenes/warp.h"

#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"

Pixel* g_warp_texture = nullptr;
Pixel* g_warp_picture = nullptr;
Pixel* g_warp_mask = nullptr;

float g_warp_time = 0.0f;
float g_warp_flash = 255.0f;
bool g_warp_flash_rearmed = false;
float g_warp_fade = 0.0f;

// 1 / 255 in single precision.
static const double MASK_SCALE = static_cast<double>(0.003921569f);

// x + y runs from -65 to 63 over the screen.
constexpr int DIAG_MIN = -40 - 25;
constexpr int DIAG_COUNT = 39 + 24 - DIAG_MIN + 1;

// Every frame pixel from the texture: rotation phi about the centre, zoom
// growing with the distance from (cx, cy) and wobbling along the diagonals.
static void warp_draw(Pixel* frame, double t, double cx, double cy, double phi, double zoom)
{
    // The wobble depends on x + y only: one sine per diagonal.
    double wobble[DIAG_COUNT];
    for (int j = 0; j < DIAG_COUNT; ++j) {
        wobble[j] = 0.5 * std::sin(0.03 * t + 0.1 * (j + DIAG_MIN)) + 1.0;
    }
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    for (int y = -25; y < 25; ++y) {
        Pixel* out = &frame[(y + 25) * FRAME_W];
        double ry = y - cy;
        for (int x = -40; x < 40; ++x) {
            double rx = x - cx;
            double r = std::sqrt(rx * rx + ry * ry);
            double m = 0.02 * r * wobble[x + y - DIAG_MIN] * zoom;
            int32_t row = trunc_i32(m * (x * sin_phi + y * cos_phi) + t) & 255;
            int32_t column = trunc_i32(m * (x * cos_phi - y * sin_phi) + t) & 255;
            out[x + 40] = g_warp_texture[row * TEX_SIZE + column];
        }
    }
}

// w = mask red / 255 held in single precision, l = 1 - w; products truncated
// on their own. A white mask shows the picture alone. The two truncated
// products never sum above 255 (checked over every mask value and channel pair).
static void warp_mix(Pixel* frame)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        double w = static_cast<float>(pixel_r(g_warp_mask[i]) * MASK_SCALE);
        double l = 1.0 - w;
        Pixel f = frame[i];
        Pixel p = g_warp_picture[i];
        int r = trunc_i32(pixel_r(f) * l) + trunc_i32(pixel_r(p) * w);
        int g = trunc_i32(pixel_g(f) * l) + trunc_i32(pixel_g(p) * w);
        int b = trunc_i32(pixel_b(f) * l) + trunc_i32(pixel_b(p) * w);
        frame[i] = make_pixel(r, g, b);
    }
}

void warp_load()
{
    g_warp_texture = load_pcx("green13.pcx", TEX_SIZE, TEX_SIZE);
    g_warp_picture = load_pcx("bw4.pcx", FRAME_W, FRAME_H);
    g_warp_mask = load_pcx("akkaa.pcx", FRAME_W, FRAME_H);
}

void warp_frame(Pixel* frame, int32_t*, float step)
{
    g_warp_time = static_cast<float>(g_warp_time + step);
    const double t = g_warp_time;

    // The per-frame constants are single precision.
    const float cx = static_cast<float>(30.0 * std::cos(static_cast<double>(0.1f) * t));
    const float cy = static_cast<float>(15.0 * std::sin(static_cast<double>(0.05f) * t));
    const float phi = static_cast<float>(static_cast<double>(3.1415f) *
                                         std::sin(static_cast<double>(0.03f) * t));
    const double zoom = 1.5 * std::sin(static_cast<double>(0.05f) * t) + 2.0;
    warp_draw(frame, t, cx, cy, phi, zoom);

    if (g_music_order < 29) {
        warp_mix(frame);
    }
    // The scene comes back at order 33 with one more flash, fired once.
    if (!g_warp_flash_rearmed && g_music_order >= 29) {
        g_warp_flash = 255.0f;
        g_warp_flash_rearmed = true;
    }
    brighten_frame(frame, trunc_i32(g_warp_flash));
    g_warp_flash = static_cast<float>(g_warp_flash - 11.0 * step);

    if (g_music_order == 28) {
        if (g_music_row >= 40) {
            g_warp_fade = static_cast<float>((g_music_row - 40) * 0.05);
        }
        fade_frame(frame, trunc_i32(g_warp_fade * 255.0));
    }
}
