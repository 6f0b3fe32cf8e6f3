// Live output: the silent fallback when no sound device opens, and the heard
// clock keeping real time on it.
#include "platform/audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "support/tiny_it.h"

// One row per 10 ms tick (speed 1, tempo 250: 441 frames), 200-row patterns.
static std::vector<uint8_t> fast_rows_module()
{
    TinyIt it;
    it.speed = 1;
    it.tempo = 250;
    it.patterns[0].rows = 200;
    it.patterns[0].cells = {tiny_it_note(0)};
    it.orders = {0, 0, 0, 0, 0};
    return write_tiny_it(it);
}

TEST(AudioDevice, FallsBackToSilentDriverAndKeepsRealTime)
{
    audio_device_force_drivers("no-such-driver", nullptr);
    AudioDeviceInfo info;
    ASSERT_EQ(audio_device_open(&info), AUDIO_OK);
    audio_device_force_drivers(nullptr, nullptr);
    EXPECT_TRUE(info.silent);
    EXPECT_GT(std::strlen(info.reason), 0u);

    std::vector<uint8_t> bytes = fast_rows_module();
    int error = -1;
    AudioModule* module = audio_module_open_memory(bytes.data(), bytes.size(), &error);
    ASSERT_NE(module, nullptr);
    audio_device_start(module);

    // Wait for the first heard frame, then measure 5 s of wall time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (audio_device_heard_frame() < 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int64_t first_frame = audio_device_heard_frame();
    ASSERT_GE(first_frame, 0);
    const auto t0 = std::chrono::steady_clock::now();
    int64_t lead_max = 0;
    int64_t lead_min = INT64_MAX;
    int64_t last = first_frame;
    bool monotonic = true;
    AudioHeard heard{};
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        heard = audio_device_heard();
        int64_t frame = audio_device_heard_frame();
        monotonic = monotonic && frame >= last;
        last = frame;
        int64_t lead = audio_device_render_lead();
        lead_max = std::max(lead_max, lead);
        lead_min = std::min(lead_min, lead);
    }
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double heard_s = static_cast<double>(last - first_frame) / AUDIO_RATE;
    std::printf("heard %.4f s over %.4f s of wall time (%.3f %%); render lead %lld..%lld frames\n", heard_s,
                wall_s, 100.0 * (heard_s / wall_s - 1.0), static_cast<long long>(lead_min),
                static_cast<long long>(lead_max));
    EXPECT_TRUE(monotonic);
    EXPECT_NEAR(heard_s / wall_s, 1.0, 0.02);

    // The position follows the heard frame: one row per 441 frames, 200 rows per order.
    const int64_t rows = last / 441;
    const int64_t clock_rows = heard.position.order * 200 + heard.position.row;
    EXPECT_NEAR(static_cast<double>(clock_rows), static_cast<double>(rows), 2.0);
    audio_device_close();
}

// The device path of a real sound card, on SDL's file-writing driver pointed
// at /dev/null: its pace is its own, but the clock must stay monotonic, never
// pass what was rendered, and report the row of the frame it says is heard.
TEST(AudioDevice, DeviceClockNeverPassesWhatWasRendered)
{
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    audio_device_force_drivers("disk", nullptr);
    AudioDeviceInfo info;
    ASSERT_EQ(audio_device_open(&info), AUDIO_OK);
    audio_device_force_drivers(nullptr, nullptr);
    if (info.silent) {
        GTEST_SKIP() << "SDL has no disk driver here: " << info.reason;
    }
    std::vector<uint8_t> bytes = fast_rows_module();
    int error = -1;
    AudioModule* module = audio_module_open_memory(bytes.data(), bytes.size(), &error);
    ASSERT_NE(module, nullptr);
    audio_device_start(module);
    int64_t last = -1;
    int64_t lead_min = INT64_MAX;
    int64_t lead_max = INT64_MIN;
    int bad_rows = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        AudioHeard heard = audio_device_heard();
        const int64_t frame = audio_device_heard_frame();
        EXPECT_GE(frame, last);
        last = frame;
        if (frame < 0) continue;
        const int64_t lead = audio_device_render_lead();
        lead_min = std::min(lead_min, lead);
        lead_max = std::max(lead_max, lead);
        // Row changes are placed up to one 128-frame piece early.
        const int64_t row_at_frame = (frame + AUDIO_CHUNK_FRAMES) / 441;
        const int64_t clock_row = heard.position.order * 200 + heard.position.row;
        bad_rows += clock_row != frame / 441 && clock_row != row_at_frame;
    }
    std::printf("device path: heard %lld frames in 1 s, render lead %lld..%lld frames\n",
                static_cast<long long>(last), static_cast<long long>(lead_min), static_cast<long long>(lead_max));
    EXPECT_GT(last, AUDIO_RATE / 4);
    EXPECT_GE(lead_min, 1);
    EXPECT_LE(lead_max, 2 * static_cast<int64_t>(AUDIO_BUFFER_FRAMES));
    EXPECT_EQ(bad_rows, 0);
    audio_device_close();
    unsetenv("SDL_DISKAUDIOFILE");
}
