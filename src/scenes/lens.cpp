// Lens over a drifting texture: a fixed map of 16-bit texture offsets,
// squeezed towards the centre and turned inside out beyond radius 2 * sqrt(425),
// plus an offset that follows a Lissajous path. Owns g_lens_*.
#include "scenes/lens.h"

#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"

Pixel* g_lens_texture = nullptr;
int32_t* g_lens_map = nullptr;
float g_lens_phase = 0.0f;
float g_lens_fade_in = 255.0f;
float g_lens_fade_out = 0.0f;

static void lens_build_map()
{
    const double r0 = std::sqrt(425.0);
    for (int row = 0; row < FRAME_H; ++row) {
        const int j = row - 25;
        for (int col = 0; col < FRAME_W; ++col) {
            const int k = col - 40;
            // 2 at the centre, 1 at r0, 0 at 2 r0, negative beyond.
            const double f = (r0 - std::sqrt(static_cast<double>(j * j + k * k))) / r0 + 1;
            g_lens_map[row * FRAME_W + col] =
                ((trunc_i32(2 * j * f) & 255) << 8) | (trunc_i32(2 * k * f) & 255);
        }
    }
}

void lens_load()
{
    delete[] g_lens_texture;
    g_lens_texture = load_pcx("green3.pcx", TEX_SIZE, TEX_SIZE);
    if (g_lens_map == nullptr) {
        g_lens_map = new int32_t[FRAME_SIZE];
    }
    lens_build_map();
    g_lens_phase = 0.0f;
    g_lens_fade_in = 255.0f;
    g_lens_fade_out = 0.0f;
}

void lens_frame(Pixel* frame, int32_t* depth, float step)
{
    g_lens_phase = static_cast<float>(g_lens_phase + 3.0 * step);
    const double q = g_lens_phase;
    const int32_t dx = trunc_i32(80 * std::cos(static_cast<double>(0.007f) * q + 1));
    const int32_t dy = trunc_i32(-80 * std::sin(static_cast<double>(0.01f) * q));
    const int32_t offset = dx - 256 * dy;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        // One 16-bit sum: a column overflow carries into the row.
        frame[i] = g_lens_texture[(g_lens_map[i] + offset) & 0xFFFF];
        depth[i] = DEPTH_CLEAR;
    }
    fade_frame(frame, trunc_i32(g_lens_fade_in));
    g_lens_fade_in = static_cast<float>(g_lens_fade_in - 10.0 * step);
    if (g_music_order >= 10 && g_music_row >= 32) {
        g_lens_fade_out = static_cast<float>((g_music_row - 32) * 0.03125 * 1.1);
    }
    fade_frame(frame, trunc_i32(g_lens_fade_out * 255.0));
}
