// Terminal presenter cost: encoder CPU and bytes per frame on a moving
// colour plasma (shade characters, varied attributes), against full redraws;
// and, when run inside a terminal (e.g. a tmux pane), frames per second
// through the real presenter including the write().
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/globals.h"
#include "platform/terminal/ansi_encoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_room.h"
#include "shell/presenter.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

constexpr int PLASMA_FRAMES = 64;

// A 16-step colour ramp in the style of the shade converter: solid blocks
// and light/medium/dark shades mixing two console colours.
static const Cell RAMP[16] = {
    0x0020, 0x01B0, 0x01B1, 0x01B2, 0x01DB, 0x19B0, 0x19B1, 0x19B2,
    0x09DB, 0x9BB0, 0x9BB1, 0x9BB2, 0x0BDB, 0xBFB0, 0xBFB1, 0x0FDB,
};

// Plasma frames: time advances by speed (radians-ish) per frame.
static std::vector<std::vector<Cell>> plasma_frames(double speed)
{
    std::vector<std::vector<Cell>> frames(PLASMA_FRAMES, std::vector<Cell>(FRAME_SIZE));
    for (int f = 0; f < PLASMA_FRAMES; ++f) {
        double t = f * speed;
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                double v = std::sin(x * 0.11 + t) + std::sin(y * 0.17 - t * 0.7) +
                           std::sin((x + y) * 0.07 + t * 1.3) + std::sin(std::hypot(x - 40, y - 25) * 0.15 - t);
                int level = static_cast<int>((v + 4.0) * 2.0) & 15;
                frames[f][y * FRAME_W + x] = RAMP[level];
            }
        }
    }
    return frames;
}

static char g_bench_out[ANSI_FRAME_MAX_BYTES];

// The shipped encoder: only changed cells.
static void BM_EncodeChangedCells(benchmark::State& state)
{
    auto frames = plasma_frames(state.range(0) / 100.0);
    AnsiScreen screen;
    size_t bytes = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        size_t n = ansi_encode_frame(&screen, frames[frame % PLASMA_FRAMES].data(), FRAME_W, FRAME_H,
                                     FRAME_W, 0, 0, g_bench_out);
        benchmark::DoNotOptimize(n);
        bytes += n;
        ++frame;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_EncodeChangedCells)->Arg(2)->Arg(30)->ArgName("speed_x100");

// The shipped encoder in each colour mode (0 palette, 1 24-bit, 2 24-bit
// with blended shades, 3 the 256 colours): the escape strings come from a
// table built once, so only the bytes differ.
static void BM_EncodeChangedCellsByColourMode(benchmark::State& state)
{
    auto frames = plasma_frames(0.3);
    static AnsiColours colours;
    const ColourMode modes[] = {ColourMode::PALETTE, ColourMode::RGB, ColourMode::RGB, ColourMode::CUBE256};
    ansi_build_colours(&colours, modes[state.range(0)], CONSOLE_PALETTE, state.range(0) == 2);
    AnsiScreen screen;
    screen.colours = &colours;
    size_t bytes = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        size_t n = ansi_encode_frame(&screen, frames[frame % PLASMA_FRAMES].data(), FRAME_W, FRAME_H,
                                     FRAME_W, 0, 0, g_bench_out);
        benchmark::DoNotOptimize(n);
        bytes += n;
        ++frame;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_EncodeChangedCellsByColourMode)->DenseRange(0, 3)->ArgName("mode");

// The per-frame path after the scenes: a moving RGB plasma through the shade
// converter, the layout's cells and targets (1x1, 2x1, and 1x2: an 80 x 24
// window), encoded as the live show does to a terminal that takes REP: exact
// (every changed cell, arg keep 0) or with the colours' looks and each
// cell's pixels as targets (keep 1), so a cell nearly as good stays and the
// pen's own cells stand in.
static void BM_EncodeLayoutCells(benchmark::State& state)
{
    static ShadeConverter converter;
    if (converter.table() == nullptr) {
        converter.build_table(0xFFFF);
    }
    static AnsiColours colours;
    ansi_build_colours(&colours, ColourMode::PALETTE, CONSOLE_PALETTE, false);
    const LayoutChoice layouts[] = {LayoutChoice::L1X1, LayoutChoice::L2X1, LayoutChoice::L1X2};
    const LayoutChoice layout = layouts[state.range(0)];
    LayoutPlan plan = choose_layout(LAYOUT_MAX_W, LAYOUT_MAX_H, 0, 0, layout);
    plan.left = 0;
    plan.top = 0;
    std::vector<std::vector<Pixel>> pixels(PLASMA_FRAMES, std::vector<Pixel>(FRAME_SIZE));
    for (int f = 0; f < PLASMA_FRAMES; ++f) {
        const double t = f * 0.1;
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                const double v = std::sin(x * 0.11 + t) + std::sin(y * 0.17 - t * 0.7) + std::sin((x + y) * 0.07 + t);
                const auto channel = [v](double phase) {
                    return static_cast<Pixel>(127.5 + 127.5 * std::sin(v * 1.7 + phase));
                };
                pixels[f][y * FRAME_W + x] = channel(0.0) | channel(2.1) << 8 | channel(4.2) << 16;
            }
        }
    }
    std::vector<Cell> cells(FRAME_SIZE), layout_out(LAYOUT_MAX_CELLS);
    std::vector<CellTarget> targets(LAYOUT_MAX_CELLS);
    AnsiScreen screen;
    screen.colours = &colours;
    screen.keep_error = state.range(1) != 0 ? ANSI_KEEP_ERROR : 0;
    screen.repeat_len = 3;
    size_t bytes = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        const Pixel* p = pixels[frame % PLASMA_FRAMES].data();
        converter.convert(p, {0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells.data());
        const LayoutCells shown = layout_cells(plan, p, cells.data(), converter, layout_out.data());
        layout_targets(plan, p, targets.data());
        size_t n = ansi_encode_frame(&screen, shown.cells, plan.cells_w, plan.cells_h, shown.stride, 0, 0,
                                     g_bench_out, targets.data());
        benchmark::DoNotOptimize(n);
        bytes += n;
        ++frame;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_EncodeLayoutCells)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"layout", "keep"});

// The same encoder repainting everything each frame (what a resize costs).
static void BM_EncodeFullRepaint(benchmark::State& state)
{
    auto frames = plasma_frames(state.range(0) / 100.0);
    AnsiScreen screen;
    size_t bytes = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        ansi_forget(&screen);
        size_t n = ansi_encode_frame(&screen, frames[frame % PLASMA_FRAMES].data(), FRAME_W, FRAME_H,
                                     FRAME_W, 0, 0, g_bench_out);
        benchmark::DoNotOptimize(n);
        bytes += n;
        ++frame;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_EncodeFullRepaint)->Arg(2)->Arg(30)->ArgName("speed_x100");

// Naive full redraw: cursor home, then printf of colour and character for every cell.
static void BM_EncodeNaivePrintf(benchmark::State& state)
{
    auto frames = plasma_frames(state.range(0) / 100.0);
    size_t bytes = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        const std::vector<Cell>& cells = frames[frame % PLASMA_FRAMES];
        char* p = g_bench_out;
        p += std::sprintf(p, "\x1b[H");
        for (int y = 0; y < FRAME_H; ++y) {
            p += std::sprintf(p, "\x1b[%d;1H", y + 1);
            for (int x = 0; x < FRAME_W; ++x) {
                Cell c = cells[y * FRAME_W + x];
                int fg = console_to_ansi_colour((c >> 8) & 15);
                int bg = console_to_ansi_colour(c >> 12);
                p += std::sprintf(p, "\x1b[%d;%dm", (fg & 8 ? 90 : 30) + (fg & 7), (bg & 8 ? 100 : 40) + (bg & 7));
                p += cp437_utf8(static_cast<uint8_t>(c), p);
            }
        }
        size_t n = static_cast<size_t>(p - g_bench_out);
        benchmark::DoNotOptimize(n);
        bytes += n;
        ++frame;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_EncodeNaivePrintf)->Arg(2)->Arg(30)->ArgName("speed_x100");

// The real presenter into the terminal this runs in (skipped otherwise):
// items_per_second is the frame rate the terminal takes. Run it alone inside
// tmux: build/tavrin_bench --benchmark_filter=Present
static void BM_PresentInTerminal(benchmark::State& state)
{
    if (!isatty(0) || !isatty(1)) {
        state.SkipWithError("stdin/stdout are not a terminal");
        return;
    }
    auto frames = plasma_frames(state.range(0) / 100.0);
    if (g_frame == nullptr) {
        g_frame = new Pixel[FRAME_SIZE]();  // read by the layouts that convert pairs or blocks
    }
    std::string error;
    if (!open_console(CONSOLE_PALETTE, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    presenter_start(LayoutChoice::L1X1, terminal_room());
    int64_t frame = 0;
    for (auto _ : state) {
        const std::vector<Cell>& cells = frames[frame % PLASMA_FRAMES];
        for (int i = 0; i < FRAME_SIZE; ++i) {
            g_cells[i] = cells[i];
        }
        present_frame();
        ++frame;
    }
    close_console();
    state.SetItemsProcessed(frame);
    (void)g_shade_converter;
    (void)g_glyph_converter;
}
BENCHMARK(BM_PresentInTerminal)->Arg(2)->Arg(30)->ArgName("speed_x100")->MinTime(2.0)->UseRealTime();
