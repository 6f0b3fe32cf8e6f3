// Text pages: darkens rows 8..40 and writes the pages of g_text one after
// another with draw_text, then fades everything to black. Owns g_text_time,
// g_text_dim, g_text_fade and g_text_page; times in ticks.
#include "scenes/text_pages.h"

#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/text_writer.h"

float g_text_time = 0.0f;
float g_text_dim = 0.0f;
float g_text_fade = 0.0f;
int32_t g_text_page = 0;

constexpr int BAND_TOP = 8;
constexpr int BAND_BOTTOM = 40;  // inclusive
constexpr int32_t BAND_MAX_DIM = 50;
constexpr int TEXT_X = 0;
constexpr int TEXT_Y = 10;

// Each channel of rows 8..40 loses amount (0..50), floor 0.
static void text_darken_band(Pixel* frame, int32_t amount)
{
    for (int i = BAND_TOP * FRAME_W; i < (BAND_BOTTOM + 1) * FRAME_W; ++i) {
        const Pixel p = frame[i];
        frame[i] = make_pixel(clamp_channel(pixel_r(p) - amount), clamp_channel(pixel_g(p) - amount),
                              clamp_channel(pixel_b(p) - amount));
    }
}

void text_frame(Pixel* frame, int32_t* depth, float step)
{
    float tau = static_cast<float>(g_text_time + static_cast<double>(3.3f) * step);
    g_text_time = tau;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        depth[i] = DEPTH_CLEAR;
    }

    g_text_dim = static_cast<float>(g_text_dim + 3.0 * step);
    int32_t dim = trunc_i32(g_text_dim);
    if (dim > BAND_MAX_DIM) {
        dim = BAND_MAX_DIM;
    }
    int64_t band = static_cast<int64_t>(dim) + trunc_i32(-0.6 * g_text_fade);
    if (band < 0) {
        band = 0;
    }
    text_darken_band(frame, static_cast<int32_t>(band));

    // The page ends once trunc(0.2 tau) reaches 75 (tau >= 375); the next one
    // starts at tau of about 13 with its first characters partly shown.
    const int64_t vanished = 19 * (static_cast<int64_t>(trunc_i32(0.2 * tau)) - 70);
    if (vanished > 82) {
        if (g_text_page < TEXT_PAGES) {
            ++g_text_page;
        }
        tau = static_cast<float>((0.2 * tau - 70) * 19 - 82);
        g_text_time = tau;
    }

    if (g_text_page < TEXT_PAGES) {
        // Nothing to write before load_text and load_font have run (a driver
        // test running the schedule bare).
        if (g_text != nullptr && g_font != nullptr) {
            draw_text(g_text + TEXT_PAGE_BYTES * g_text_page, TEXT_X, TEXT_Y, frame,
                      static_cast<float>(0.1 * tau));
        }
    } else {
        g_text_fade = static_cast<float>(g_text_fade + 5.0 * step);
    }
    fade_frame(frame, trunc_i32(g_text_fade));
}
