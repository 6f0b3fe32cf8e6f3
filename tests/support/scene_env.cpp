// Scene test set-up and fixture pictures.
#include "support/scene_env.h"

#include <cmath>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "shell/loading.h"

// Puts the global frame buffers into a known state and computes pictures for scene tests.
// prepare_show_buffers has to run before paint_picture_below, which writes straight into g_frame.
void prepare_show_buffers()
{
    allocate_show_buffers();
    if (g_scratch == nullptr) {
        g_scratch = new Pixel[FRAME_SIZE];
    }
    build_trig_tables();
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_frame[i] = 0;
        g_depth[i] = 0;
        g_scratch[i] = 0;
    }
    clear_asset_errors();
}

void paint_picture_below()
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        // The largest values, 79 * 3 = 237 and 49 * 5 = 245, still fit a byte.
        g_frame[i] = make_pixel(i % FRAME_W * 3, i / FRAME_W * 5, 90);
    }
}

std::vector<Pixel> fixture_texture()
{
    std::vector<Pixel> t(TEX_PIXELS);
    for (int y = 0; y < TEX_SIZE; ++y) {
        for (int x = 0; x < TEX_SIZE; ++x) {
            t[y * TEX_SIZE + x] = make_pixel((x & 0xF0) | 8, (y & 0xF0) | 4, 0x40);
        }
    }
    return t;
}

std::vector<Pixel> fixture_picture()
{
    std::vector<Pixel> p(FRAME_SIZE);
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            p[y * FRAME_W + x] = make_pixel((x / 5) * 16 + 5, (y / 4) * 19 + 3, 0x20);
        }
    }
    return p;
}

std::vector<Pixel> fixture_sprite()
{
    // The vector starts out zeroed, so pixels the loop skips stay 0.
    std::vector<Pixel> s(32 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double d = std::sqrt((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5));
            if (d < 15) {
                // d is cut to whole rings 0 to 14, so the level falls from 255 to 31 and lit
                // pixels never become 0.
                const int level = 255 - static_cast<int>(d) * 16;
                s[y * 32 + x] = make_pixel(level, level * 3 / 4, level / 2);
            }
        }
    }
    return s;
}
