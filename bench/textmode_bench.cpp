// Text-mode conversion costs: the two start-up table builds, one frame
// through each converter, and the four-neighbour blur for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

namespace {

// A frame with smooth gradients, hard edges and noise, so the table reads
// spread over the whole 512 KiB shade table rather than one cache line.
std::vector<Pixel> varied_frame()
{
    std::vector<Pixel> f(FRAME_SIZE);
    uint32_t seed = 12345;
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 31);
            const int r = (x * 3 + noise) & 255;
            const int g = (y * 5 + ((x / 8) & 1) * 96) & 255;
            const int b = ((x ^ y) * 4 + noise * 2) & 255;
            f[static_cast<size_t>(y * FRAME_W + x)] = make_pixel(r, g, b);
        }
    }
    return f;
}

// One whole frame per iteration through a converter with its table built:
// convert(conv, frame, cells) makes the call being timed.
template <typename Converter, typename Convert>
void convert_frames(benchmark::State& state, Convert convert)
{
    Converter conv;
    conv.build_table(0xFFFF);
    const std::vector<Pixel> frame = varied_frame();
    std::vector<Cell> cells(FRAME_SIZE);
    for (auto _ : state) {
        convert(conv, frame.data(), cells.data());
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
}

void BM_ShadeBuildTable(benchmark::State& state)
{
    ShadeConverter conv;
    for (auto _ : state) {
        conv.build_table(0xFFFF);
        benchmark::DoNotOptimize(conv.table());
    }
    state.SetLabel("262144 colour searches");
}
BENCHMARK(BM_ShadeBuildTable)->Unit(benchmark::kMillisecond);

void BM_GlyphBuildTable(benchmark::State& state)
{
    GlyphConverter conv;
    for (auto _ : state) {
        conv.build_table(0xFFFF);
        benchmark::DoNotOptimize(conv.table());
    }
    state.SetLabel("65536 x 95 candidates");
}
BENCHMARK(BM_GlyphBuildTable)->Unit(benchmark::kMillisecond);

void BM_ShadeConvertFrame(benchmark::State& state)
{
    convert_frames<ShadeConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_ShadeConvertFrame)->Unit(benchmark::kMicrosecond);

void BM_GlyphConvertFrame(benchmark::State& state)
{
    convert_frames<GlyphConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_GlyphConvertFrame)->Unit(benchmark::kMicrosecond);

// The 80 x 25 layout: one cell per vertical pair of pixels, the averaged
// shade or two half-block colours.
void BM_ShadeConvertPairs(benchmark::State& state)
{
    convert_frames<ShadeConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert_1x2(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_ShadeConvertPairs)->Unit(benchmark::kMicrosecond);

// The 40 x 25 layout: 2 x 2 pixels per cell, averaged only and then with the
// choice of upper/lower and left/right halves.
void BM_ShadeConvertBlocksAveraged(benchmark::State& state)
{
    convert_frames<ShadeConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert_2x2(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_ShadeConvertBlocksAveraged)->Unit(benchmark::kMicrosecond);

void BM_ShadeConvertBlocksShaped(benchmark::State& state)
{
    convert_frames<ShadeConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert_2x2_shaped(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_ShadeConvertBlocksShaped)->Unit(benchmark::kMicrosecond);

void BM_GlyphConvertPairs(benchmark::State& state)
{
    convert_frames<GlyphConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert_1x2(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_GlyphConvertPairs)->Unit(benchmark::kMicrosecond);

void BM_GlyphConvertBlocksShaped(benchmark::State& state)
{
    convert_frames<GlyphConverter>(state, [](auto& conv, const Pixel* frame, Cell* cells) {
        conv.convert_2x2_shaped(frame, ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    });
}
BENCHMARK(BM_GlyphConvertBlocksShaped)->Unit(benchmark::kMicrosecond);

void BM_BlurFrame(benchmark::State& state)
{
    static std::vector<Pixel> scratch(FRAME_SIZE);
    Pixel* saved = g_scratch;
    g_scratch = scratch.data();  // blur_frame keeps its copy of the input there
    std::vector<Pixel> frame = varied_frame();
    for (auto _ : state) {
        blur_frame(frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    g_scratch = saved;
}
BENCHMARK(BM_BlurFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
