// Live output: the silent fallback when no sound device opens, and the heard
// clock keeping real time on it.
#include "platform/sound/audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// The device path of a real sound card: SDL's file-writing driver pointed at
// /dev/null, which keeps its own (rough) pace, and ALSA's file plugin over
// its null device as the default device, which takes sound as fast as it is
// rendered (40 times real time). Either way the clock must stay monotonic,
// never pass what was rendered nor the wall clock since the start (more than
// two 60 Hz frames), keep up with the wall clock, and report the row of the
// frame it says is heard.
TEST(AudioDevice, DeviceClockKeepsToWhatWasRenderedAndTheWallClock)
{
    struct Case {
        const char* name;
        const char* driver;
        const char* asoundrc;      // written to $HOME/.asoundrc when set
        int64_t most_render_lead;  // frames rendered ahead of the heard frame
    };
    const int64_t pace_ahead = AUDIO_PACE_AHEAD_NS * AUDIO_RATE / 1000000000;
    const Case cases[] = {
        {"SDL's file driver", "disk", nullptr, 2 * int64_t{AUDIO_BUFFER_FRAMES}},
        {"ALSA's file plugin over null, unpaced", "alsa",
         "pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" }\n",
         pace_ahead + 3 * int64_t{AUDIO_BUFFER_FRAMES}},
    };
    const int64_t two_frames = 2 * AUDIO_RATE / 60;
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string home;
        if (c.asoundrc != nullptr) {
            home = "/tmp/tavrin-alsa-" + std::to_string(getpid());
            mkdir(home.c_str(), 0700);
            FILE* f = std::fopen((home + "/.asoundrc").c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.asoundrc, f);
            std::fclose(f);
            setenv("HOME", home.c_str(), 1);
        }
        audio_device_force_drivers(c.driver, nullptr);
        AudioDeviceInfo info;
        ASSERT_EQ(audio_device_open(&info), AUDIO_OK);
        audio_device_force_drivers(nullptr, nullptr);
        if (info.silent) {
            audio_device_close();
            std::printf("%s: not here (%s)\n", c.driver, info.reason);
            continue;
        }
        std::vector<uint8_t> bytes = fast_rows_module();
        int error = -1;
        AudioModule* module = audio_module_open_memory(bytes.data(), bytes.size(), &error);
        ASSERT_NE(module, nullptr);
        const auto t0 = std::chrono::steady_clock::now();
        audio_device_start(module);
        int64_t last = -1;
        int64_t lead_min = INT64_MAX;
        int64_t lead_max = INT64_MIN;
        int64_t most_ahead = INT64_MIN;  // heard minus the wall clock's frames since the start
        int bad_rows = 0;
        double wall_s = 0;
        while ((wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()) < 1.5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            AudioHeard heard = audio_device_heard();
            const int64_t frame = audio_device_heard_frame();
            const double after_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            EXPECT_GE(frame, last);
            last = frame;
            if (frame < 0) continue;
            most_ahead = std::max(most_ahead, frame - static_cast<int64_t>(after_s * AUDIO_RATE));
            const int64_t lead = audio_device_render_lead();
            lead_min = std::min(lead_min, lead);
            lead_max = std::max(lead_max, lead);
            // Row changes are placed up to one 128-frame piece early.
            const int64_t row_at_frame = (frame + AUDIO_CHUNK_FRAMES) / 441;
            const int64_t clock_row = heard.position.order * 200 + heard.position.row;
            bad_rows += clock_row != frame / 441 && clock_row != row_at_frame;
        }
        std::printf("%s: heard %lld frames in %.2f s, at most %lld frames ahead of the wall clock, render lead "
                    "%lld..%lld frames\n",
                    c.name, static_cast<long long>(last), wall_s, static_cast<long long>(most_ahead),
                    static_cast<long long>(lead_min), static_cast<long long>(lead_max));
        EXPECT_GT(last, static_cast<int64_t>(wall_s * AUDIO_RATE / 2));
        EXPECT_LE(most_ahead, two_frames);
        EXPECT_GE(lead_min, 1);
        EXPECT_LE(lead_max, c.most_render_lead);
        EXPECT_EQ(bad_rows, 0);
        audio_device_close();
        if (!home.empty()) {
            unlink((home + "/.asoundrc").c_str());
            rmdir(home.c_str());
        }
    }
    unsetenv("SDL_DISKAUDIOFILE");
}

// The heard clock's arithmetic, for a 20 ms device buffer (882 frames) with
// no sound server, and behind a server whose overall latency is 60 ms (2646
// frames: 1323 frames queued ahead of a new buffer, 2646 - 882 - 441) or
// 10 ms (441 frames, less than one buffer). A callback that renders
// [first, first + 882) ran elapsed_ns ago.
TEST(AudioHeardClock, CountsTheDeviceBufferAndTheServerLatency)
{
    struct Case {
        const char* name;
        AudioLatency latency;
        int64_t elapsed_ns;
        int64_t expected_minus_first;  // heard frame minus first
    };
    const AudioLatency no_server{882, 0};
    const AudioLatency server_60ms{882, 2646};
    const AudioLatency server_10ms{882, 441};
    const Case cases[] = {
        {"no server, at the callback: the previous buffer starts", no_server, 0, -882},
        {"no server, 10 ms on", no_server, 10'000'000, -441},
        {"no server, 20 ms on: this buffer starts", no_server, 20'000'000, 0},
        {"no server, late callback: held at the last frame rendered", no_server, 45'000'000, 881},
        {"60 ms server, at the callback: 30 ms queued ahead", server_60ms, 0, -1323},
        {"60 ms server, 25 ms on", server_60ms, 25'000'000, -221},
        {"60 ms server, 30 ms on: this buffer starts", server_60ms, 30'000'000, 0},
        {"60 ms server, 70 ms on: held at the last frame rendered", server_60ms, 70'000'000, 881},
        {"10 ms server, at the callback: this buffer starts", server_10ms, 0, 0},
        {"silent driver rendering ahead of time", no_server, -5'000'000, -1102},
    };
    const int64_t first = 10 * AUDIO_RATE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audio_heard_at(first, c.elapsed_ns, c.latency) - first, c.expected_minus_first);
    }
    EXPECT_EQ(audio_queued_ahead(no_server), 882);
    EXPECT_EQ(audio_queued_ahead(server_60ms), 1323);
    EXPECT_EQ(audio_queued_ahead(server_10ms), 0);
    // Before the show's first frame is heard the clock is negative.
    EXPECT_LT(audio_heard_at(0, 0, server_60ms), 0);
}

// PULSE_LATENCY_MSEC is read the way the client library reads it: a whole
// number of milliseconds above zero, anything else ignored.
TEST(AudioHeardClock, PulseLatencyFromTheEnvironment)
{
    struct Case {
        const char* value;
        int64_t frames;
    };
    const Case cases[] = {
        {"60", 2646}, {"1", 44}, {"25", 1102}, {nullptr, 0}, {"", 0}, {"0", 0},
        {"abc", 0},   {"60ms", 0}, {"-5", 0},  {" 60", 0},   {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        EXPECT_EQ(audio_pulse_latency_frames(c.value), c.frames);
    }
}

// Opening the output sets the server's latency knob unless the user did, and
// a driver with no server behind it is counted as one device buffer.
TEST(AudioHeardClock, OpenSetsTheServerLatencyKnobOnlyWhenUnset)
{
    struct Case {
        const char* name;
        const char* before;  // PULSE_LATENCY_MSEC before opening; null: unset
        const char* after;
    };
    const Case cases[] = {
        {"unset: the show's own", nullptr, "60"},
        {"the user's value stays", "150", "150"},
    };
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before != nullptr) {
            setenv("PULSE_LATENCY_MSEC", c.before, 1);
        } else {
            unsetenv("PULSE_LATENCY_MSEC");
        }
        audio_device_force_drivers("disk", nullptr);
        AudioDeviceInfo info;
        ASSERT_EQ(audio_device_open(&info), AUDIO_OK);
        audio_device_force_drivers(nullptr, nullptr);
        const char* now = std::getenv("PULSE_LATENCY_MSEC");
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, c.after);
        if (!info.silent) {
            EXPECT_STREQ(info.driver, "disk");
        }
        EXPECT_EQ(info.latency.buffer_frames, 882);
        EXPECT_EQ(info.latency.server_frames, 0);
        audio_device_close();
    }
    unsetenv("PULSE_LATENCY_MSEC");
    unsetenv("SDL_DISKAUDIOFILE");
}

// With no PulseAudio-protocol server to reach, the show's own stream is not
// opened and the output falls back to SDL's drivers (whichever this machine
// has, the silent one at worst) without waiting on the missing server.
TEST(AudioDevice, UnreachableSoundServerFallsBackToSdl)
{
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string saved_server = saved != nullptr ? saved : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/tavrin-test/native", 1);
    unsetenv("SDL_AUDIODRIVER");
    AudioDeviceInfo info;
    ASSERT_EQ(audio_device_open(&info), AUDIO_OK);
    EXPECT_STRNE(info.driver, "pulseaudio");
    audio_device_close();
    if (saved != nullptr) {
        setenv("PULSE_SERVER", saved_server.c_str(), 1);
    } else {
        unsetenv("PULSE_SERVER");
    }
    unsetenv("PULSE_LATENCY_MSEC");
}

// A server socket that takes the connection and never answers: the show's
// own stream gives up after 2 s and no other driver is tried (SDL's
// PulseAudio driver and ALSA's plugin would each wait on it for half a
// minute); with mute no connection is made at all.
TEST(AudioDevice, ServerThatNeverAnswersOrMuteRunsSilently)
{
    const std::string dir = "/tmp/tavrin-mute-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/native";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string saved_server = saved != nullptr ? saved : "";
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    unsetenv("SDL_AUDIODRIVER");
    struct Case {
        const char* name;
        bool mute;
        const char* reason;
        double most_seconds;
        bool connects;
    };
    const Case cases[] = {
        {"never answers", false, "the sound server did not answer in 2 s", 3.0, true},
        {"mute", true, "muted", 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t0 = std::chrono::steady_clock::now();
        AudioDeviceInfo info;
        ASSERT_EQ(audio_device_open(&info, c.mute), AUDIO_OK);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_TRUE(info.silent);
        EXPECT_STREQ(info.reason, c.reason);
        EXPECT_LE(took, c.most_seconds);
        const int accepted = accept(listener, nullptr, nullptr);
        EXPECT_EQ(accepted >= 0, c.connects);
        if (accepted >= 0) {
            close(accepted);
        }
        audio_device_close();
    }
    close(listener);
    unlink(path.c_str());
    rmdir(dir.c_str());
    if (saved != nullptr) {
        setenv("PULSE_SERVER", saved_server.c_str(), 1);
    } else {
        unsetenv("PULSE_SERVER");
    }
    unsetenv("PULSE_LATENCY_MSEC");
}
