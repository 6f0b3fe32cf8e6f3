// PulseAudio-protocol output on libpulse's threaded main loop. The server's
// write requests render the module in the main loop's thread; the main
// thread locks the loop only to read the stream's playback time.
#include "platform/sound/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

static pa_threaded_mainloop* g_loop = nullptr;
static pa_context* g_context = nullptr;
static pa_stream* g_stream = nullptr;

// Main loop thread once started (and the starting thread, under the lock).
static AudioModule* g_module = nullptr;
static RowEventSink g_rows = nullptr;
constexpr uint32_t RENDER_FRAMES = 4096;  // one render call at most
static int16_t g_render[RENDER_FRAMES * AUDIO_CHANNELS];

static std::atomic<int64_t> g_rendered{0};

// Added to the playback time the server reports. A flash shows in the first
// frame drawn after its row is heard, half a frame (8 ms at 60 frames a
// second) late on average, so the clock runs that much ahead. PipeWire's
// pipewire-pulse (0.3.65) reports a time one graph cycle ahead of what
// plays, 5.3 ms at a 256-frame cycle to 21.3 ms at its default 1024; the
// clock takes 10 ms off there, which keeps both ends within 10 ms
// (measured with scripts/sound_sync.py).
constexpr int64_t PICTURE_LEAD_FRAMES = 353;            // 8 ms
constexpr int64_t PIPEWIRE_AHEAD_FRAMES = 441;          // 10 ms
static int64_t g_lead_frames = PICTURE_LEAD_FRAMES;

constexpr size_t FRAME_BYTES = sizeof(int16_t) * AUDIO_CHANNELS;

// Renders as much as the server has room for. Main loop lock held.
static void fill(pa_stream* stream)
{
    if (g_module == nullptr) {
        return;  // corked until the show starts; the room is filled then
    }
    size_t room = pa_stream_writable_size(stream);
    while (room >= FRAME_BYTES && room != static_cast<size_t>(-1)) {
        const auto frames = static_cast<uint32_t>(std::min<size_t>(room / FRAME_BYTES, RENDER_FRAMES));
        audio_module_render(g_module, g_render, frames, g_rows, nullptr);
        if (pa_stream_write(stream, g_render, frames * FRAME_BYTES, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            return;
        }
        g_rendered.fetch_add(frames, std::memory_order_release);
        room -= frames * FRAME_BYTES;
    }
}

static void on_write(pa_stream* stream, size_t, void*)
{
    fill(stream);
}

static void fail(char* reason, size_t reason_size, const char* what)
{
    const int error = g_context != nullptr ? pa_context_errno(g_context) : PA_ERR_UNKNOWN;
    std::snprintf(reason, reason_size, "%s: %s", what, pa_strerror(error));
}

static void sleep_ms(long ms)
{
    timespec ts{0, ms * 1000000};
    nanosleep(&ts, nullptr);
}

static void on_server_info(pa_context*, const pa_server_info* info, void* user)
{
    if (info != nullptr && info->server_name != nullptr) {
        *static_cast<bool*>(user) = std::strstr(info->server_name, "PipeWire") != nullptr;
    }
}

// Main loop lock held: lets the loop run until done() (true) or until
// failed() or 2 s have passed (false), for a server that never answers.
template <typename Done, typename Failed>
static bool wait_until(Done done, Failed failed)
{
    for (int waited = 0; !done(); waited += 5) {
        if (failed() || waited >= 2000) {
            return false;
        }
        pa_threaded_mainloop_unlock(g_loop);
        sleep_ms(5);
        pa_threaded_mainloop_lock(g_loop);
    }
    return true;
}

// Main loop lock held: the reason, and everything opened so far closed.
static bool give_up(char* reason, size_t reason_size, const char* what)
{
    fail(reason, reason_size, what);
    pa_threaded_mainloop_unlock(g_loop);
    pulse_output_close();
    return false;
}

bool pulse_output_open(char* reason, size_t reason_size)
{
    g_loop = pa_threaded_mainloop_new();
    if (g_loop == nullptr) {
        std::snprintf(reason, reason_size, "no PulseAudio main loop");
        return false;
    }
    g_context = pa_context_new(pa_threaded_mainloop_get_api(g_loop), "tavrin");
    if (g_context == nullptr || pa_threaded_mainloop_start(g_loop) < 0) {
        std::snprintf(reason, reason_size, "no PulseAudio context");
        pulse_output_close();
        return false;
    }
    pa_threaded_mainloop_lock(g_loop);
    // No autospawn: a desktop without a server falls back to SDL's drivers.
    if (pa_context_connect(g_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !wait_until([] { return pa_context_get_state(g_context) == PA_CONTEXT_READY; },
                    [] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(g_context)); })) {
        return give_up(reason, reason_size, "no PulseAudio server");
    }
    bool pipewire = false;
    pa_operation* op = pa_context_get_server_info(g_context, on_server_info, &pipewire);
    if (op != nullptr) {
        if (!wait_until([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, [] { return false; })) {
            pa_operation_cancel(op);
        }
        pa_operation_unref(op);
    }
    g_lead_frames = PICTURE_LEAD_FRAMES - (pipewire ? PIPEWIRE_AHEAD_FRAMES : 0);
    const pa_sample_spec spec{PA_SAMPLE_S16LE, AUDIO_RATE, AUDIO_CHANNELS};
    g_stream = pa_stream_new(g_context, "tavrin", &spec, nullptr);
    if (g_stream == nullptr) {
        return give_up(reason, reason_size, "no PulseAudio stream");
    }
    pa_stream_set_write_callback(g_stream, on_write, nullptr);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(PULSE_OUTPUT_LATENCY_MS * PA_USEC_PER_MSEC, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    // The client library puts PULSE_LATENCY_MSEC, when set, in place of tlength.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(g_stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
        !wait_until([] { return pa_stream_get_state(g_stream) == PA_STREAM_READY; },
                    [] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(g_stream)); })) {
        return give_up(reason, reason_size, "PulseAudio stream not ready");
    }
    pa_threaded_mainloop_unlock(g_loop);
    return true;
}

void pulse_output_start(AudioModule* module, RowEventSink rows)
{
    pa_threaded_mainloop_lock(g_loop);
    g_rendered.store(0, std::memory_order_relaxed);
    g_module = module;
    g_rows = rows;
    fill(g_stream);
    pa_operation* op = pa_stream_cork(g_stream, 0, nullptr, nullptr);
    if (op != nullptr) {
        pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(g_loop);
}

int64_t pulse_output_heard_frame()
{
    pa_usec_t usec = 0;
    pa_threaded_mainloop_lock(g_loop);
    const int status = pa_stream_get_time(g_stream, &usec);
    pa_threaded_mainloop_unlock(g_loop);
    if (status < 0 || usec == 0) {
        return -1;
    }
    const auto played = static_cast<int64_t>(usec / 1000000 * AUDIO_RATE + usec % 1000000 * AUDIO_RATE / 1000000);
    return played + g_lead_frames;
}

int64_t pulse_output_frames_rendered()
{
    return g_rendered.load(std::memory_order_acquire);
}

void pulse_output_close()
{
    if (g_loop != nullptr) {
        pa_threaded_mainloop_lock(g_loop);
    }
    if (g_stream != nullptr) {
        pa_stream_set_write_callback(g_stream, nullptr, nullptr);
        pa_stream_disconnect(g_stream);
        pa_stream_unref(g_stream);
        g_stream = nullptr;
    }
    if (g_context != nullptr) {
        pa_context_disconnect(g_context);
        pa_context_unref(g_context);
        g_context = nullptr;
    }
    g_module = nullptr;
    if (g_loop != nullptr) {
        pa_threaded_mainloop_unlock(g_loop);
        pa_threaded_mainloop_stop(g_loop);
        pa_threaded_mainloop_free(g_loop);
        g_loop = nullptr;
    }
}
