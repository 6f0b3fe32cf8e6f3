// PulseAudio-protocol output on libpulse's threaded main loop. Everything
// that talks to the server runs in the main loop's thread, never waiting on
// it: the server's write requests render the module, a timer asks for
// timing reports (each published as the clock's anchor), renders silently
// while there is no stream (or a new one has not started playing), gives up
// on a server that stops answering, and makes a new attempt every second.
// The main thread only reads the anchor and the count of frames rendered
// (atomics).
#include "platform/sound/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/sound/pulse_clock.h"

static pa_threaded_mainloop* g_loop = nullptr;
static pa_context* g_context = nullptr;
static pa_stream* g_stream = nullptr;
static pa_time_event* g_timer = nullptr;

// Main loop thread once started (and the starting thread, under the lock).
static AudioModule* g_module = nullptr;
static RowEventSink g_rows = nullptr;
constexpr uint32_t RENDER_FRAMES = 4096;  // one render call at most
static int16_t g_render[RENDER_FRAMES * AUDIO_CHANNELS];
static bool g_playing = false;         // a stream takes the module's sound
// A new stream after a loss, until the server reports it playing: it is fed
// silence, and the module is rendered silently on the wall clock meanwhile,
// because a server's sink may take a second or more to start taking it.
static bool g_joining = false;
static int64_t g_joining_ns = 0;       // when the new stream was ready
static int64_t g_written = 0;          // the module frame just past the last one written
static int64_t g_settle_ns = 0;        // when the stream was last put on the show's position
static int64_t g_settle_frame = 0;     // and the clock's frame then
static int g_resyncs = 0;              // times since it joined or moved
static int64_t g_attempt_ns = 0;       // when the attempt under way began; 0: none
static int64_t g_next_attempt_ns = 0;  // the next attempt, while lost
static int64_t g_timing_asked_ns = 0;  // when a timing report was last asked for
static bool g_timing_pending = false;  // and not answered yet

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

// The loop's timer: often enough to ask for reports while playing, and to
// render ahead of the clock while silent.
constexpr int64_t TICK_PLAYING_US = 50000;
constexpr int64_t TICK_SILENT_US = 10000;
constexpr int64_t TIMING_EVERY_NS = 40000000;           // so every playing tick asks
// A report unanswered this long is a stalled server: the show goes on
// without it. Reports take under 10 ms, 150 ms on a loaded machine.
constexpr int64_t STALL_NS = 500000000;
constexpr int64_t RETRY_NS = 1000000000;                // a new stream tried every second
constexpr int64_t ATTEMPT_NS = int64_t{PULSE_OUTPUT_ANSWER_MS} * 1000000;
// Rendered ahead of the clock while silent: enough for a late timer, and the
// most the picture jumps ahead when a new stream takes over from there.
constexpr int64_t SILENT_AHEAD_FRAMES = 1323;           // 30 ms
// For this long after a stream joins or moves, a report this far behind the
// show's position puts it back on it, a few times at most.
constexpr int64_t SETTLE_NS = 3000000000;
constexpr int64_t RESYNC_BEHIND_FRAMES = 882;           // 20 ms
constexpr int SETTLE_RESYNCS = 4;
// A new stream not playing after this long is dropped and tried again.
constexpr int64_t JOIN_GIVE_UP_NS = 3000000000;
static int16_t g_silence[RENDER_FRAMES * AUDIO_CHANNELS];

constexpr size_t FRAME_BYTES = sizeof(int16_t) * AUDIO_CHANNELS;

static void render(int16_t* out, uint32_t frames)
{
    audio_module_render(g_module, out, frames, g_rows, nullptr);
    g_rendered.fetch_add(frames, std::memory_order_release);
}

// Renders as much as the server has room for (silence while a new stream
// is joining). Main loop lock held.
static void fill(pa_stream* stream)
{
    if (g_module == nullptr || !(g_playing || g_joining) || stream != g_stream) {
        return;  // corked until the show starts; the room is filled then
    }
    size_t room = pa_stream_writable_size(stream);
    while (room >= FRAME_BYTES && room != static_cast<size_t>(-1)) {
        const auto frames = static_cast<uint32_t>(std::min<size_t>(room / FRAME_BYTES, RENDER_FRAMES));
        const int16_t* data = g_silence;
        if (g_playing) {
            render(g_render, frames);
            data = g_render;
            g_written = g_rendered.load(std::memory_order_relaxed);
        }
        if (pa_stream_write(stream, data, frames * FRAME_BYTES, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            return;
        }
        room -= frames * FRAME_BYTES;
    }
}

// Without a stream the rows still come: the module is rendered into nothing
// up to a little past the clock.
static void render_to(int64_t target)
{
    for (int64_t done = g_rendered.load(std::memory_order_relaxed); done < target;
         done = g_rendered.load(std::memory_order_relaxed)) {
        render(g_render, static_cast<uint32_t>(std::min<int64_t>(target - done, RENDER_FRAMES)));
    }
}

static void render_silently(int64_t now_ns)
{
    render_to(pulse_clock_extrapolate(now_ns) + SILENT_AHEAD_FRAMES);
}

static void on_write(pa_stream* stream, size_t, void*)
{
    fill(stream);
}

static int64_t usec_to_frames(int64_t us)
{
    return us / 1000000 * AUDIO_RATE + us % 1000000 * AUDIO_RATE / 1000000;
}

// The show's position from now on is the clock's now carried on the wall
// clock (the clock's frames, with the picture's lead): what the reports of
// the next few seconds are held to.
static void settle_from(int64_t now)
{
    g_settle_ns = now;
    g_settle_frame = pulse_clock_extrapolate(now);
    g_resyncs = 0;
}

static int64_t settle_position(int64_t at_ns)
{
    return g_settle_frame + usec_to_frames((at_ns - g_settle_ns) / 1000);
}

// Puts the stream on the show's position: what the server holds is dropped,
// the module is rendered up to a little past the position, and silence
// fills the time from now (less what the sink holds) to the first frame
// written, so each frame is heard when the show's position reaches it.
static void resync(pa_stream* stream, int64_t now, int64_t sink_frames)
{
    pa_operation* op = pa_stream_flush(stream, nullptr, nullptr);
    if (op != nullptr) {
        pa_operation_unref(op);
    }
    const int64_t position = settle_position(now);
    render_to(position + SILENT_AHEAD_FRAMES);
    const int64_t first = g_rendered.load(std::memory_order_relaxed);
    for (int64_t pad = first - (position - g_lead_frames) - sink_frames; pad > 0; pad -= RENDER_FRAMES) {
        const auto frames = static_cast<size_t>(std::min<int64_t>(pad, RENDER_FRAMES));
        pa_stream_write(stream, g_silence, frames * FRAME_BYTES, nullptr, 0, PA_SEEK_RELATIVE);
    }
    g_written = first;
    pulse_clock_report(position, now);  // the picture back on the show's position
    fill(stream);
}

// The new stream plays: the silence it was fed goes, the music comes in.
static void join(pa_stream* stream, int64_t now, int64_t sink_frames)
{
    g_joining = false;
    g_playing = true;
    settle_from(now);
    resync(stream, now, sink_frames);
    pulse_clock_regained(g_written);
}

static void on_timing(pa_stream* stream, int success, void*)
{
    if (stream != g_stream) {
        return;  // a report for a stream given up
    }
    g_timing_pending = false;
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (g_joining) {
        if (success && info != nullptr && info->playing) {
            join(stream, pulse_clock_now_ns(), usec_to_frames(static_cast<int64_t>(info->sink_usec)));
        }
        return;
    }
    // The position is the report's own (what was written less what the
    // server holds, less the sink's latency, at the moment the server took
    // it: the write index counts the frames written since the report was
    // asked for), not libpulse's smoothed
    // estimate, which takes many seconds to follow a jump (a server stopped
    // and continued), nor its unsmoothed time, which adds how long the
    // question took to reach the server (150 ms on a loaded machine). A
    // stream that is not playing (not started yet, or run dry) leaves the
    // clock where it is: carried forward, and held at what was rendered.
    if (!success || !g_playing || info == nullptr || !info->playing || info->read_index_corrupt ||
        info->write_index_corrupt) {
        return;
    }
    const int64_t queued = (info->write_index - info->read_index) / static_cast<int64_t>(FRAME_BYTES);
    const int64_t sink_frames = usec_to_frames(static_cast<int64_t>(info->sink_usec));
    const int64_t heard = std::max<int64_t>(g_written - std::max<int64_t>(queued, 0) - sink_frames, 0);
    // The report's time of day, as an age, on the monotonic clock.
    timeval tod{};
    pa_gettimeofday(&tod);
    const auto age_us = static_cast<int64_t>(pa_timeval_diff(&tod, &info->timestamp)) *
                        (pa_timeval_cmp(&tod, &info->timestamp) >= 0 ? 1 : -1);
    const int64_t now = pulse_clock_now_ns();
    const int64_t taken_ns = now - age_us * 1000;
    // Just after a new stream joined or the stream moved, a sink catching up
    // (one stopped and continued takes its backlog at once) or a slow new
    // output can leave the stream behind the show: put back on it, not
    // followed back.
    if (now - g_settle_ns < SETTLE_NS && g_resyncs < SETTLE_RESYNCS &&
        heard + g_lead_frames < settle_position(taken_ns) - RESYNC_BEHIND_FRAMES) {
        ++g_resyncs;
        resync(stream, now, sink_frames);
        return;
    }
    pulse_clock_report(heard + g_lead_frames, taken_ns);
}

// The stream or the server is gone (killed, the sink unloaded) or stalled.
// The clock runs on from where it was; the objects are released by the
// timer, not inside their own callbacks.
static void lose(SoundLoss why = SoundLoss::GONE)
{
    const int64_t now = pulse_clock_now_ns();
    if (g_module != nullptr) {
        pulse_clock_lost(now, g_playing, why);
    }
    g_playing = false;
    g_joining = false;
    g_attempt_ns = 0;
    g_next_attempt_ns = now + RETRY_NS;
}

static void on_stream_state(pa_stream* stream, void*)
{
    if (stream != g_stream) {
        return;
    }
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY && g_module != nullptr && !g_playing && !g_joining) {
        // A new stream after a loss: fed silence until the server plays it.
        g_joining = true;
        g_joining_ns = pulse_clock_now_ns();
        g_attempt_ns = 0;
        fill(stream);
    } else if (!PA_STREAM_IS_GOOD(state)) {
        lose();
    }
}

// The server moved the stream to another output (its sink went, or the
// user moved it): said after the show.
static void on_moved(pa_stream* stream, void*)
{
    if (stream == g_stream && g_module != nullptr) {
        pulse_clock_moved();
        settle_from(pulse_clock_now_ns());
    }
}

static void on_server_info(pa_context*, const pa_server_info* info, void*)
{
    const bool pipewire = info != nullptr && info->server_name != nullptr &&
                          std::strstr(info->server_name, "PipeWire") != nullptr;
    g_lead_frames = PICTURE_LEAD_FRAMES - (pipewire ? PIPEWIRE_AHEAD_FRAMES : 0);
}

static void open_stream()
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, AUDIO_RATE, AUDIO_CHANNELS};
    g_stream = pa_stream_new(g_context, "tavrin", &spec, nullptr);
    if (g_stream == nullptr) {
        lose();
        return;
    }
    pa_stream_set_write_callback(g_stream, on_write, nullptr);
    pa_stream_set_state_callback(g_stream, on_stream_state, nullptr);
    pa_stream_set_moved_callback(g_stream, on_moved, nullptr);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(PULSE_OUTPUT_LATENCY_MS * PA_USEC_PER_MSEC, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    // The client library puts PULSE_LATENCY_MSEC, when set, in place of tlength.
    // Before the show the stream waits corked; a stream after a loss plays at once.
    auto flags = PA_STREAM_ADJUST_LATENCY;
    if (g_module == nullptr) {
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
    }
    if (pa_stream_connect_playback(g_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        lose();
    }
}

static void on_context_state(pa_context* context, void*)
{
    if (context != g_context) {
        return;
    }
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        pa_operation* op = pa_context_get_server_info(context, on_server_info, nullptr);
        if (op != nullptr) {
            pa_operation_unref(op);
        }
        open_stream();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        lose();
    }
}

static void drop_stream()
{
    if (g_stream != nullptr) {
        pa_stream_set_write_callback(g_stream, nullptr, nullptr);
        pa_stream_set_state_callback(g_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(g_stream, nullptr, nullptr);
        if (pa_stream_get_state(g_stream) == PA_STREAM_READY) {
            pa_stream_disconnect(g_stream);
        }
        pa_stream_unref(g_stream);
        g_stream = nullptr;
    }
    g_timing_pending = false;
}

static void drop_context()
{
    drop_stream();
    if (g_context != nullptr) {
        pa_context_set_state_callback(g_context, nullptr, nullptr);
        pa_context_disconnect(g_context);
        pa_context_unref(g_context);
        g_context = nullptr;
    }
}

// A new connection (or, on a server still there, a new stream). No
// autospawn: a desktop without a server falls back to SDL's drivers.
static void attempt(int64_t now)
{
    g_attempt_ns = now;
    g_next_attempt_ns = now + RETRY_NS;
    if (g_context != nullptr && pa_context_get_state(g_context) == PA_CONTEXT_READY) {
        drop_stream();
        open_stream();
        return;
    }
    drop_context();
    g_context = pa_context_new(pa_threaded_mainloop_get_api(g_loop), "tavrin");
    if (g_context == nullptr) {
        lose();
        return;
    }
    pa_context_set_state_callback(g_context, on_context_state, nullptr);
    if (pa_context_connect(g_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        lose();
    }
}

// The loop's timers run on the time of day.
static timeval tick_from_now()
{
    timeval tv{};
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, g_playing ? TICK_PLAYING_US : TICK_SILENT_US);
    return tv;
}

static void arm_timer(pa_mainloop_api* api)
{
    const timeval tv = tick_from_now();
    api->time_restart(g_timer, &tv);
}

// The loop thread renders the music and must wake on time on a busy
// machine (a CPU hog per core starved it for over 80 ms, a gap in the
// sound): it asks for nice -11, as sound servers and SDL's audio thread do.
// Refused without the right (RLIMIT_NICE), silently: it runs as before.
constexpr int LOOP_THREAD_NICE = -11;
static bool g_priority_asked = false;

static void on_tick(pa_mainloop_api* api, pa_time_event*, const timeval*, void*)
{
    arm_timer(api);
    if (!g_priority_asked) {
        g_priority_asked = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), LOOP_THREAD_NICE);
    }
    if (g_module == nullptr) {
        return;  // before the show
    }
    const int64_t now = pulse_clock_now_ns();
    if (g_playing || g_joining) {
        const int64_t since = now - g_timing_asked_ns;
        if (g_timing_pending && since > STALL_NS) {
            // Not answering: the show goes on without it, and a fresh
            // connection is tried when it answers again.
            lose(SoundLoss::STALLED);
            drop_context();
            return;
        }
        if (g_joining && now - g_joining_ns > JOIN_GIVE_UP_NS) {
            lose();
            drop_stream();
            return;
        }
        if (!g_timing_pending && (g_joining || since >= TIMING_EVERY_NS)) {
            pa_operation* op = pa_stream_update_timing_info(g_stream, on_timing, nullptr);
            if (op != nullptr) {
                pa_operation_unref(op);
                g_timing_asked_ns = now;
                g_timing_pending = true;
            }
        }
        if (g_playing) {
            return;
        }
    }
    render_silently(now);
    if (g_joining) {
        return;
    }
    if (g_attempt_ns != 0 && now - g_attempt_ns > ATTEMPT_NS) {
        drop_context();  // took a connection and never answered
        g_attempt_ns = 0;
    }
    if (g_attempt_ns == 0 && now >= g_next_attempt_ns) {
        attempt(now);
    }
}

PulseOpen pulse_output_open(char* reason, size_t reason_size)
{
    g_playing = false;
    g_lead_frames = PICTURE_LEAD_FRAMES;
    g_loop = pa_threaded_mainloop_new();
    if (g_loop == nullptr || pa_threaded_mainloop_start(g_loop) < 0) {
        std::snprintf(reason, reason_size, "no PulseAudio main loop");
        pulse_output_close();
        return PulseOpen::NO_SERVER;
    }
    pa_threaded_mainloop_lock(g_loop);
    const int64_t start = pulse_clock_now_ns();
    attempt(start);
    // Polled, not signalled: the loop thread's callbacks stay the same
    // before and during the show.
    PulseOpen result = PulseOpen::OK;
    while (g_stream == nullptr || pa_stream_get_state(g_stream) != PA_STREAM_READY) {
        if (g_attempt_ns == 0) {
            result = PulseOpen::NO_SERVER;  // lost: refused, or failed on the way
            break;
        }
        if (pulse_clock_now_ns() - start >= ATTEMPT_NS) {
            result = PulseOpen::NO_ANSWER;
            break;
        }
        pa_threaded_mainloop_unlock(g_loop);
        timespec ts{0, 5000000};
        nanosleep(&ts, nullptr);
        pa_threaded_mainloop_lock(g_loop);
    }
    if (result != PulseOpen::OK) {
        const int error = g_context != nullptr ? pa_context_errno(g_context) : PA_ERR_UNKNOWN;
        if (result == PulseOpen::NO_ANSWER) {
            std::snprintf(reason, reason_size, "the sound server did not answer in %d s",
                          PULSE_OUTPUT_ANSWER_MS / 1000);
        } else {
            std::snprintf(reason, reason_size, "no PulseAudio server: %s", pa_strerror(error));
        }
        pa_threaded_mainloop_unlock(g_loop);
        pulse_output_close();
        return result;
    }
    g_attempt_ns = 0;
    pa_threaded_mainloop_unlock(g_loop);
    return PulseOpen::OK;
}

void pulse_output_start(AudioModule* module, RowEventSink rows)
{
    pa_threaded_mainloop_lock(g_loop);
    g_rendered.store(0, std::memory_order_relaxed);
    pulse_clock_reset();
    g_module = module;
    g_rows = rows;
    g_written = 0;
    g_joining = false;
    g_settle_ns = 0;
    g_priority_asked = false;
    g_playing = g_stream != nullptr && pa_stream_get_state(g_stream) == PA_STREAM_READY;
    if (g_playing) {
        fill(g_stream);
        pa_operation* op = pa_stream_cork(g_stream, 0, nullptr, nullptr);
        if (op != nullptr) {
            pa_operation_unref(op);
        }
    } else {
        lose();  // gone between start-up and now: the show goes on silently
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(g_loop);
    const timeval tv = tick_from_now();
    g_timer = api->time_new(api, &tv, on_tick, nullptr);
    pa_threaded_mainloop_unlock(g_loop);
}

int64_t pulse_output_heard_frame()
{
    const int64_t heard = pulse_clock_extrapolate(pulse_clock_now_ns());
    if (heard < 0) {
        return -1;
    }
    // Nothing is heard that was not rendered (a server that stopped asking).
    return std::min(heard, g_rendered.load(std::memory_order_acquire) - 1);
}

int64_t pulse_output_frames_rendered()
{
    return g_rendered.load(std::memory_order_acquire);
}

SoundOutages pulse_output_outages()
{
    return pulse_clock_outages();
}

void pulse_output_close()
{
    if (g_loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(g_loop);
    if (g_timer != nullptr) {
        pa_threaded_mainloop_get_api(g_loop)->time_free(g_timer);
        g_timer = nullptr;
    }
    drop_context();
    g_module = nullptr;
    g_playing = false;
    g_joining = false;
    pa_threaded_mainloop_unlock(g_loop);
    pa_threaded_mainloop_stop(g_loop);
    pa_threaded_mainloop_free(g_loop);
    g_loop = nullptr;
}
