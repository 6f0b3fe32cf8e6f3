// Welcome scroller: a 256 x 256 picture wrapped around the screen centre in
// polar form, an 864 x 12 text strip swaying across it, three closing flashes.
// Owns g_welcome_*; builds its layer in g_scratch every frame.
#include "scenes/welcome.h"

#include <cmath>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"

float g_welcome_time = 0.0f;
float g_welcome_old_fade = 0.0f;
float g_welcome_fade = 255.0f;
float g_welcome_scroll = -200.0f;
float g_welcome_wave = 0.0f;
float g_welcome_flash = 0.0f;
int32_t g_welcome_stage = 0;

Pixel* g_welcome_pattern = nullptr;
Pixel* g_welcome_strip = nullptr;
Pixel* g_welcome_entering[3] = {nullptr, nullptr, nullptr};

// 1536 / 3.1415 in single precision: three wobble lobes per turn of 1024 steps.
static const double WOBBLE_PER_RADIAN = static_cast<double>(488.93842f);
// 128 / 3.1415 in single precision: one turn covers the 256 picture rows.
static const double ROWS_PER_RADIAN = static_cast<double>(40.744865f);

// Per screen pixel, independent of time: angle x WOBBLE_PER_RADIAN (the clock
// is added before truncating, so the double is kept), distance from the
// centre, and the picture row offset (row & 255) x 256.
static double g_welcome_wobble_angle[FRAME_SIZE];
static double g_welcome_radius[FRAME_SIZE];
static int32_t g_welcome_row_offset[FRAME_SIZE];

static void welcome_build_tables()
{
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            int i = y * FRAME_W + x;
            int dx = x - 40;
            int dy = y - 25;
            double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));  // 0 at the centre
            g_welcome_wobble_angle[i] = a * WOBBLE_PER_RADIAN;
            g_welcome_radius[i] = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            g_welcome_row_offset[i] = (trunc_i32(a * ROWS_PER_RADIAN) & 255) * TEX_SIZE;
        }
    }
}

void welcome_pattern(Pixel* layer, int32_t ti)
{
    const double t = ti;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        int32_t k = trunc_i32(g_welcome_wobble_angle[i] + t) & TRIG_MASK;
        int32_t column = trunc_i32(g_welcome_radius[i] + 50.0 * static_cast<double>(g_sin[k]));
        layer[i] = g_welcome_pattern[g_welcome_row_offset[i] + (column & 255)];
    }
}

// Adds the strip's visible columns onto layer, swaying each screen column
// between 0 and 8 rows up from rows 37..48.
static void welcome_draw_strip(Pixel* layer, int32_t s, double t)
{
    for (int x = 0; x < FRAME_W; ++x) {
        int64_t q = static_cast<int64_t>(s) + x;
        if (q < 0 || q >= WELCOME_STRIP_W) {
            continue;
        }
        double wave = static_cast<double>(g_welcome_wave) * std::sin(0.1 * x + 0.04 * t);
        int32_t sway = trunc_i32((1.0 + wave) * 4.0);
        for (int c = 0; c < WELCOME_STRIP_H; ++c) {
            int32_t target = 37 + c - sway;
            if (target < 0 || target >= FRAME_H) {  // the wave is kept in 0..1, so never taken
                continue;
            }
            Pixel* p = &layer[target * FRAME_W + x];
            *p = add_saturate(*p, g_welcome_strip[c * WELCOME_STRIP_W + q]);
        }
    }
}

// Order 23: rows 56, 59 and 62 each fire one flash; a frame that jumps past
// several of them fires them all, and the flash is simply set to 128.
static void welcome_flash_events()
{
    if (g_music_order != 23) {
        return;
    }
    if (g_music_row >= 56 && g_welcome_stage == 0) {
        g_welcome_stage = 1;
        g_welcome_flash = 128.0f;
    }
    if (g_music_row >= 59 && g_welcome_stage == 1) {
        g_welcome_stage = 2;
        g_welcome_flash = 128.0f;
    }
    if (g_music_row >= 62 && g_welcome_stage == 2) {
        g_welcome_stage = 3;
        g_welcome_flash = 128.0f;
    }
}

static const Pixel* welcome_flash_picture()
{
    if (g_music_order != 23 || g_music_row < 56) {
        return nullptr;
    }
    if (g_music_row < 59) {
        return g_welcome_entering[0];
    }
    return g_music_row < 62 ? g_welcome_entering[1] : g_welcome_entering[2];
}

void welcome_load()
{
    welcome_build_tables();
    g_welcome_pattern = load_pcx("green2.pcx", TEX_SIZE, TEX_SIZE);
    g_welcome_strip = load_pcx("welcome2.pcx", WELCOME_STRIP_W, WELCOME_STRIP_H);
    g_welcome_entering[0] = load_pcx("entering.pcx", FRAME_W, FRAME_H);
    g_welcome_entering[1] = load_pcx("entering2.pcx", FRAME_W, FRAME_H);
    g_welcome_entering[2] = load_pcx("entering3.pcx", FRAME_W, FRAME_H);
}

void welcome_frame(Pixel* frame, int32_t*, float step)
{
    Pixel* layer = g_scratch;
    g_welcome_time = static_cast<float>(g_welcome_time + 14.0 * step);
    const float t = g_welcome_time;

    // Only matters at order 20, where the frame still holds the flare tunnel.
    fade_frame(frame, trunc_i32(g_welcome_old_fade));
    g_welcome_old_fade = static_cast<float>(g_welcome_old_fade + 4.0 * step);

    welcome_pattern(layer, trunc_i32(t));

    if (g_music_order >= 21) {
        g_welcome_fade = static_cast<float>(g_welcome_fade - 5.0 * step);
        g_welcome_wave = static_cast<float>(g_welcome_wave + 0.02 * step);
        if (g_welcome_wave > 1.0f) {
            g_welcome_wave = 1.0f;
        }
    }
    fade_frame(layer, trunc_i32(g_welcome_fade));  // negative once faded in: no change

    g_welcome_scroll = static_cast<float>(g_welcome_scroll + 3.0 * step);
    welcome_draw_strip(layer, trunc_i32(g_welcome_scroll), t);

    welcome_flash_events();
    brighten_frame(layer, trunc_i32(g_welcome_flash));
    g_welcome_flash = static_cast<float>(g_welcome_flash - 30.0 * step);

    if (const Pixel* picture = welcome_flash_picture()) {
        for (int i = 0; i < FRAME_SIZE; ++i) {
            layer[i] = add_saturate(layer[i], picture[i]);
        }
    }

    if (g_music_order >= 21) {
        for (int i = 0; i < FRAME_SIZE; ++i) {
            frame[i] = 0;
        }
    }
    for (int i = 0; i < FRAME_SIZE; ++i) {
        frame[i] = add_saturate(frame[i], layer[i]);
    }
}
