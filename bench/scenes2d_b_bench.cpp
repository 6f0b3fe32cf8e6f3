// Per-frame cost of the welcome scroller, twin tunnels, warped rotozoom and
// tangent lens, on fixture pictures written to a temporary data/ directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "assetgen/pcx_writer.h"
#include "core/globals.h"
#include "core/numeric.h"
#include "scenes/tangent_lens.h"
#include "scenes/twin_tunnels.h"
#include "scenes/warp.h"
#include "scenes/welcome.h"
#include "support/scene_env.h"

namespace {

// An 8-bit PCX of w x h with index (3x + 5y + seed) & 255; palette entry i
// is (i, 255 - i, 7i & 255).
void write_bench_pcx(const std::filesystem::path& path, int w, int h, int seed)
{
    // Indices are stored row by row. For example, x = 80, y = 10 and seed 0 give 290, which wraps
    // to 34, and palette entry 34 is (34, 221, 238).
    std::vector<uint8_t> indices(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((3 * x + 5 * y + seed) & 255);
        }
    }
    std::vector<Pixel> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] = make_pixel(i, 255 - i, (7 * i) & 255);
    }
    const std::vector<uint8_t> out = encode_pcx(w, h, indices, palette);
    // Binary mode matters: newline translation on some platforms would alter the encoded bytes.
    // The stream closes on return, so the file is complete before a loader opens it.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// Called before each timing loop, so the cost of writing and loading the pictures stays out of the
// results, whichever benchmark runs first.
void load_scenes_once()
{
    static bool loaded = false;
    if (loaded) {
        return;
    }
    loaded = true;
    prepare_show_buffers();

    namespace fs = std::filesystem;
    std::random_device rd;
    // The random suffix keeps separate runs from sharing a directory, and so from deleting each
    // other's pictures.
    fs::path root = fs::temp_directory_path() / ("tavrin-bench-" + std::to_string(rd()));
    fs::create_directories(root / "data");
    struct Asset {
        const char* name;
        int w, h;
    } assets[] = {
        {"green2.pcx", 256, 256},  {"welcome2.pcx", 864, 12}, {"entering.pcx", 80, 50},
        {"entering2.pcx", 80, 50}, {"entering3.pcx", 80, 50}, {"green10.pcx", 256, 256},
        {"bw2.pcx", 80, 50},       {"solvini.pcx", 80, 50},   {"bw3.pcx", 80, 50},
        {"temova.pcx", 80, 50},    {"green13.pcx", 256, 256}, {"bw4.pcx", 80, 50},
        {"akkaa.pcx", 80, 50},     {"green3.pcx", 256, 256},
    };
    int seed = 0;
    for (const Asset& a : assets) {
        write_bench_pcx(root / "data" / a.name, a.w, a.h, seed);
        // An odd step gives each of the 14 pictures a different starting index modulo 256, so no
        // two begin with the same colour.
        seed += 37;
    }
    fs::path old_cwd = fs::current_path();
    // The loaders look for data/ relative to the working directory, so it is switched just for
    // them. It is restored before the removal, as some systems refuse to delete a current
    // directory. The error_code overload keeps a failed clean-up from throwing.
    fs::current_path(root);
    tangent_lens_load();
    twin_tunnels_load();
    welcome_load();
    warp_load();
    fs::current_path(old_cwd);
    std::error_code ec;
    fs::remove_all(root, ec);
}

void BM_welcome_frame(benchmark::State& state)
{
    load_scenes_once();
    // The song position is global and keeps the value of the previous benchmark, so each benchmark
    // here sets both order and row before its loop.
    g_music_order = 23;
    g_music_row = 63;
    for (auto _ : state) {
        welcome_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_welcome_frame);

void BM_twin_tunnels_frame(benchmark::State& state)
{
    load_scenes_once();
    g_music_order = 25;  // with the masked picture
    g_music_row = 0;
    for (auto _ : state) {
        twin_tunnels_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_twin_tunnels_frame);

void BM_warp_frame(benchmark::State& state)
{
    load_scenes_once();
    g_music_order = 28;  // with the masked picture and the fade
    g_music_row = 45;
    for (auto _ : state) {
        warp_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_warp_frame);

void BM_tangent_lens_frame(benchmark::State& state)
{
    load_scenes_once();
    g_music_order = 30;
    g_music_row = 0;
    // Nothing is reset between iterations, so state the scene keeps runs on from frame to frame.
    for (auto _ : state) {
        tangent_lens_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[0]);
    }
}
BENCHMARK(BM_tangent_lens_frame);

}  // namespace
