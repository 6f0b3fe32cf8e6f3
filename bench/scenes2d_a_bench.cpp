// Frame costs of the flare tunnel, texture tunnel, lens, wipe and text pages,
// and of the sprite blitter, rotozoomer and text writer they use. Pictures
// are patterns built here (the loaders find no data/ and leave black ones,
// which are then painted over).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/blit.h"
#include "gfx2d/rotozoom.h"
#include "gfx2d/text_writer.h"
#include "scenes/flare_tunnel.h"
#include "scenes/lens.h"
#include "scenes/text_pages.h"
#include "scenes/tube.h"
#include "scenes/wipe.h"
#include "support/scene_env.h"

namespace {

// Red follows x, green follows y and blue is their exclusive or, so neighbouring texels differ: x
// = 5, y = 3 gives blue 6, and the diagonal gives 0.
void paint_texture(Pixel* t)
{
    for (int y = 0; y < TEX_SIZE; ++y) {
        for (int x = 0; x < TEX_SIZE; ++x) {
            t[y * TEX_SIZE + x] = make_pixel(x, y, (x ^ y) & 0xff);
        }
    }
}

// Only blue needs the mask: in an 80 x 50 frame x * 3 ends at 237 and y * 5 at 245, while x * y
// reaches 3871, which wraps to 31.
void paint_picture(Pixel* p)
{
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            p[y * FRAME_W + x] = make_pixel(x * 3, y * 5, (x * y) & 0xff);
        }
    }
}

// Draws a disc centred on (16, 16) that darkens outward, from (255, 200, 100) in the middle to
// (31, 88, 100) at d = 224. The limit of 225 is radius 15 squared; pixels beyond it are 0.
void paint_sprite(Pixel* s)
{
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            s[y * 32 + x] = d < 225 ? make_pixel(255 - d, 200 - d / 2, 100) : 0;
        }
    }
}

// Buffers, tables and every scene's assets, once per process.
void prepare()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    prepare_show_buffers();

    // The loaders must run before the painting below, which writes through the picture pointers
    // they set up. Clearing the errors comes after the last load, so that none from the absent
    // files remain.
    load_font();
    flare_tunnel_load();
    tube_load();
    lens_load();
    wipe_load();
    load_text();
    clear_asset_errors();

    // Two of every three font pixels are lit, so the text benchmarks have glyphs to draw.
    for (int i = 0; i < 10 * 215; ++i) {
        g_font[i] = (i % 3) ? 0x000000FFu : 0u;
    }
    paint_sprite(g_flare_a);
    paint_sprite(g_flare_b);
    paint_picture(g_tunnel_overlay);
    paint_picture(g_tunnel_mask);
    paint_picture(g_tube_picture);
    paint_texture(g_tube_texture);
    paint_texture(g_lens_texture);
    paint_picture(g_wipe_picture);
    static const char line[] = "THE QUICK BROWN FOX\r\n";
    // The line is 21 characters with its CR and LF, so the remainder repeats it without ever
    // copying the terminating zero. Page 0 starts at the beginning of a line.
    for (int i = 0; i < TEXT_PAGES * TEXT_PAGE_BYTES; ++i) {
        g_text[i] = static_cast<uint8_t>(line[i % 21]);
    }
}

void BM_FlareTunnelFrame(benchmark::State& state)
{
    prepare();
    g_music_order = 17;  // flares, mask and overlay all drawn
    g_music_row = 0;
    // Set once, not per iteration: any change the scene makes to these carries into the next timed
    // frame.
    g_tunnel_fade = -1.0f;
    g_overlay_gain = 0.5f;
    for (auto _ : state) {
        flare_tunnel_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_FlareTunnelFrame);

void BM_TubeFrame(benchmark::State& state)
{
    prepare();
    g_music_order = 5;  // both layers, the wipe and the rotozoom
    g_music_row = 0;
    for (auto _ : state) {
        tube_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_TubeFrame);

void BM_LensFrame(benchmark::State& state)
{
    prepare();
    g_music_order = 10;
    g_music_row = 40;
    for (auto _ : state) {
        lens_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_LensFrame);

void BM_WipeFrame(benchmark::State& state)
{
    prepare();
    g_music_order = 12;
    g_music_row = 40;
    for (auto _ : state) {
        wipe_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_WipeFrame);

void BM_TextFrame(benchmark::State& state)
{
    prepare();
    g_music_order = 33;
    for (auto _ : state) {
        // Reset inside the loop, so each iteration starts from the same time and page whatever
        // text_frame leaves behind.
        g_text_time = 200.0f;  // a full page on screen
        g_text_page = 0;
        text_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_TextFrame);

void BM_BlitAddScaled1000(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The positions run from -5 to 84 across and from -3 to 51 down, so some sprites hang
            // over the edges of the 80 x 50 frame. One iteration is 1000 calls, and the reported
            // time covers them all.
            blit_add_scaled(g_flare_a, g_scratch, 32, 32, 10, 10, i % 90 - 5, i % 55 - 3, 0.7f);
        }
        benchmark::DoNotOptimize(g_scratch[0]);
    }
}
BENCHMARK(BM_BlitAddScaled1000);

void BM_Rotozoom(benchmark::State& state)
{
    prepare();
    int angle = 0;
    for (auto _ : state) {
        rotozoom(g_tube_picture, 80, 50, angle, 1.3f, g_frame);
        // A new angle each time keeps the result from resting on one direction of reading the
        // picture; the mask wraps the angle back into the table's range.
        angle = (angle + 7) & TRIG_MASK;
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_Rotozoom);

void BM_DrawTextPage(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        draw_text(g_text, 0, 10, g_frame, 30.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_DrawTextPage);

}  // namespace
