// Music rendering cost: seconds of module audio rendered offline per second
// of CPU time, the way the audio thread renders it (882-frame buffers in
// 128-frame pieces with row tracking) and the way the recorder steps it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "platform/sound/audio.h"
#include "platform/sound/audio_device.h"
#include "support/tiny_it.h"

// `channels` channels, each striking the looped sample every 4 rows at a
// different row, over 4 orders of one 64-row pattern; speed 4, tempo 125.
static std::vector<uint8_t> busy_module(int channels)
{
    TinyIt it;
    it.channels = channels;
    it.patterns[0].rows = 64;
    it.patterns[0].cells.clear();
    for (int row = 0; row < 64; ++row) {
        for (int c = 0; c < channels; ++c) {
            if ((row + c) % 4 == 0) {
                TinyItCell cell = tiny_it_note(row, c);
                cell.note = static_cast<uint8_t>(48 + (c * 5 + row) % 24);
                it.patterns[0].cells.push_back(cell);
            }
        }
    }
    it.orders = {0, 0, 0, 0};
    return write_tiny_it(it);
}

static void sink_nothing(void*, const RowEvent&) {}

// The audio thread's work: 10 s of audio in device buffers.
static void render_seconds(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    constexpr int SECONDS = 10;
    std::vector<int16_t> buffer(AUDIO_BUFFER_FRAMES * AUDIO_CHANNELS);
    for (auto _ : state) {
        int error = 0;
        AudioModule* module = audio_module_open_memory(bytes.data(), bytes.size(), &error);
        if (module == nullptr) {
            state.SkipWithError("module did not open");
            return;
        }
        const uint32_t buffers = SECONDS * AUDIO_RATE / AUDIO_BUFFER_FRAMES;
        for (uint32_t b = 0; b < buffers; ++b) {
            audio_module_render(module, buffer.data(), AUDIO_BUFFER_FRAMES, sink_nothing, nullptr);
        }
        benchmark::DoNotOptimize(buffer.data());
        audio_module_close(module);
    }
    // Real-time factor: audio seconds per wall second; its inverse is the
    // share of one core that playback takes.
    state.counters["x_realtime"] =
        benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_AudioRenderBuffers(benchmark::State& state)
{
    render_seconds(state, busy_module(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_AudioRenderBuffers)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The recorder's work: 10 s stepped at 60 video frames per second.
static void BM_AudioOfflineSteps(benchmark::State& state)
{
    std::vector<uint8_t> bytes = busy_module(8);
    for (auto _ : state) {
        int error = 0;
        OfflineMusic* music = offline_music_open_memory(bytes.data(), bytes.size(), 60, 1, &error);
        for (int k = 0; k < 600; ++k) {
            benchmark::DoNotOptimize(offline_music_step(music).samples);
        }
        offline_music_close(music);
    }
    state.counters["x_realtime"] = benchmark::Counter(10, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AudioOfflineSteps)->Unit(benchmark::kMillisecond);

// The bytes of the show's own module; false (and the benchmark marked as
// skipped) when the assets have not been generated.
static bool read_show_module(benchmark::State& state, std::vector<uint8_t>& bytes)
{
    const char* path = "data/tavrin.mo3";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("data/tavrin.mo3 not found (generate the assets, run from the repository root)");
        return false;
    }
    bytes.resize(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path, "rb");
    size_t got = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f) std::fclose(f);
    bytes.resize(got);
    return true;
}

// The show's own module, when the assets have been generated.
static void BM_AudioShowModule(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    if (!read_show_module(state, bytes)) {
        return;
    }
    render_seconds(state, bytes);
}
BENCHMARK(BM_AudioShowModule)->Unit(benchmark::kMillisecond);

// Start-up's end check on the show's own module: a second decoder of the
// bytes walks the play path to order 37, row 122 (what start-up adds to
// opening the music).
static void BM_AudioEndCheckShowModule(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    if (!read_show_module(state, bytes)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio_module_reaches_row(bytes.data(), bytes.size(), 37, 122));
    }
}
BENCHMARK(BM_AudioEndCheckShowModule)->Unit(benchmark::kMillisecond);
