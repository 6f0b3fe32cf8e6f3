// Sound output and the heard-position clock. A PulseAudio-protocol server
// gets the show's own stream (pulse_output.cpp), whose reported playback
// time is the clock. Otherwise SDL2: the callback renders the module (audio
// thread), records row changes in g_rows and publishes when it ran and from
// which frame; the main thread dates "now" against that.
// Times are CLOCK_MONOTONIC nanoseconds; frames are sample frames at 44100 Hz.
#include "platform/sound/audio_device.h"

#include "platform/sound/heard_anchor.h"
#include "platform/sound/pulse_output.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static SDL_AudioDeviceID g_device = 0;
static bool g_sdl_audio_up = false;
static const char* g_forced_first_driver = nullptr;
static const char* g_fallback_driver = "dummy";
static bool g_silent = false;
static int64_t g_start_ns = 0;         // when playback started: the wall clock's frame 0
static AudioLatency g_latency;         // of the output opened
static bool g_pulse = false;           // straight to a PulseAudio-protocol server

// Audio thread only, once started.
static AudioModule* g_module = nullptr;

// Audio thread -> main thread: the row changes, and the frames rendered
// before the last callback with when it began.
static RowEventRing g_rows;
static HeardAnchor g_published;

// Main thread only.
static int64_t g_heard_frame = -1;
static AudioPosition g_heard_position = {0, 0};

static int64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Whole seconds and the remainder apart, so neither product can overflow in
// any realistic run time.
static int64_t frames_to_ns(int64_t frames)
{
    return frames / AUDIO_RATE * 1000000000 + frames % AUDIO_RATE * 1000000000 / AUDIO_RATE;
}

static int64_t ns_to_frames(int64_t ns)
{
    return ns / 1000000000 * AUDIO_RATE + ns % 1000000000 * AUDIO_RATE / 1000000000;
}

int64_t audio_queued_ahead(const AudioLatency& latency)
{
    if (latency.server_frames <= 0) {
        return latency.buffer_frames;
    }
    return std::max<int64_t>(latency.server_frames - latency.buffer_frames - AUDIO_SERVER_TRIM_FRAMES, 0);
}

int64_t audio_heard_at(int64_t first, int64_t elapsed_ns, const AudioLatency& latency)
{
    const int64_t heard = first - audio_queued_ahead(latency) + ns_to_frames(elapsed_ns);
    return std::min(heard, first + latency.buffer_frames - 1);
}

int64_t audio_pulse_latency_frames(const char* value)
{
    if (value == nullptr || *value < '0' || *value > '9') {
        return 0;
    }
    char* end = nullptr;
    const unsigned long long ms = std::strtoull(value, &end, 10);
    // The client library takes 32-bit milliseconds; anything longer is not a latency.
    if (*end != '\0' || ms == 0 || ms > 60000) {
        return 0;
    }
    return static_cast<int64_t>(ms) * AUDIO_RATE / 1000;
}

static void push_row(void*, const RowEvent& event)
{
    ring_push(g_rows, event);  // a full ring (main thread stalled for seconds) drops the change
}

static void publish(uint64_t first, int64_t now)
{
    anchor_publish(g_published, static_cast<int64_t>(first), now, true);
}

static uint32_t stream_frames(int len)
{
    return static_cast<uint32_t>(len / static_cast<int>(sizeof(int16_t) * AUDIO_CHANNELS));
}

// A real device asks for the next buffer when the previous one starts to play.
// One that takes sound faster than real time (ALSA's file plugin over its
// null device, a pipe) is held to the wall clock: a buffer is not rendered
// before it is due, less what any real output may queue ahead.
static void audio_callback(void*, Uint8* stream, int len)
{
    const uint64_t first = audio_module_frames_rendered(g_module);
    const int64_t due = g_start_ns + frames_to_ns(static_cast<int64_t>(first)) - AUDIO_PACE_AHEAD_NS;
    int64_t now = monotonic_ns();
    if (due > now) {
        const int64_t wait_ns = due - now;
        timespec ts{static_cast<time_t>(wait_ns / 1000000000), static_cast<long>(wait_ns % 1000000000)};
        nanosleep(&ts, nullptr);
        now = monotonic_ns();
    }
    audio_module_render(g_module, reinterpret_cast<int16_t*>(stream), stream_frames(len), push_row, nullptr);
    publish(first, now);
}

// The silent driver calls back at its own uneven pace, so this callback keeps
// the schedule itself: buffer [F, F + N) is due when a real device would ask
// for it, at g_start_ns + (F - N) / 44100 s. It renders every buffer
// due up to three buffers ahead of now (catching up after a slow call, and
// far enough ahead that a late call does not stall the clock), sleeps
// when called early, and dates each buffer by its due time. The sound is dropped.
static void silent_callback(void*, Uint8* stream, int len)
{
    const uint32_t frames = stream_frames(len);
    const auto n = static_cast<int64_t>(frames);
    const int64_t ahead_ns = frames_to_ns(3 * n);
    bool rendered = false;
    for (;;) {
        const uint64_t first = audio_module_frames_rendered(g_module);
        const int64_t due = g_start_ns + frames_to_ns(static_cast<int64_t>(first) - n);
        const int64_t now = monotonic_ns();
        if (due > now + ahead_ns) {
            if (rendered) {
                break;
            }
            const int64_t wait_ns = due - now - ahead_ns;
            timespec ts{static_cast<time_t>(wait_ns / 1000000000), static_cast<long>(wait_ns % 1000000000)};
            nanosleep(&ts, nullptr);
        }
        audio_module_render(g_module, reinterpret_cast<int16_t*>(stream), frames, push_row, nullptr);
        publish(first, due);
        rendered = true;
    }
    SDL_memset(stream, 0, static_cast<size_t>(len));
}

// Runs fn with file descriptor 2 pointed at /dev/null, so the sound libraries
// cannot print onto the terminal while they probe for devices.
template <typename Fn>
static auto without_stderr(Fn fn)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_fd >= 0) {
        dup2(null_fd, STDERR_FILENO);
    }
    auto result = fn();
    if (saved >= 0 && null_fd >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
    }
    if (null_fd >= 0) close(null_fd);
    if (saved >= 0) close(saved);
    return result;
}

// Starts the audio subsystem with the given driver (null: SDL's choice) and
// opens the output. AUDIO_OK, or an error class with SDL's reason in reason.
static int try_open(const char* driver, char* reason, size_t reason_size)
{
    if (driver != nullptr) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int status = without_stderr([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); });
    if (status != 0) {
        std::snprintf(reason, reason_size, "%s", SDL_GetError());
        return AUDIO_ERROR_DEVICE_INIT;
    }
    g_sdl_audio_up = true;
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = g_silent ? silent_callback : audio_callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the hardware differs, and the
    // callback always gets AUDIO_BUFFER_FRAMES frames of 44100 Hz int16 stereo.
    g_device = without_stderr([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); });
    if (g_device == 0) {
        std::snprintf(reason, reason_size, "%s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdl_audio_up = false;
        return AUDIO_ERROR_DEVICE_OPEN;
    }
    // SDL converts to what the device takes, so the callback sees the frames
    // asked for; have.samples is what the device itself was granted.
    g_latency = AudioLatency{};
    const char* name = SDL_GetCurrentAudioDriver();
    if (!g_silent && name != nullptr && std::strcmp(name, "pulseaudio") == 0) {
        // SDL asks the server for one buffer of overall latency; the
        // environment's PULSE_LATENCY_MSEC, when valid, takes its place.
        const int64_t env_frames = audio_pulse_latency_frames(std::getenv("PULSE_LATENCY_MSEC"));
        g_latency.server_frames = env_frames > 0 ? env_frames : g_latency.buffer_frames;
    }
    return AUDIO_OK;
}

static void describe_output(AudioDeviceInfo* info)
{
    const char* name = SDL_GetCurrentAudioDriver();
    std::snprintf(info->driver, sizeof(info->driver), "%s", name != nullptr ? name : "");
    info->latency = g_latency;
}

// A server that speaks the PulseAudio protocol gets a stream of our own,
// whose playback time the server reports; unless a driver was forced (tests)
// or the user asked SDL for another one. ALSA's default device is often the
// same server through a plugin, so it is asked first there too (and closed
// again): a server that takes the connection and never answers would hold
// SDL's PulseAudio driver and then ALSA's plugin for half a minute each.
static PulseOpen try_own_stream(char* reason, size_t reason_size)
{
    const char* wanted = std::getenv("SDL_AUDIODRIVER");
    const bool pulse = wanted == nullptr || *wanted == '\0' || std::strcmp(wanted, "pulseaudio") == 0;
    if (g_forced_first_driver != nullptr || (!pulse && std::strcmp(wanted, "alsa") != 0)) {
        return PulseOpen::NO_SERVER;
    }
    const PulseOpen result = pulse_output_open(reason, reason_size);
    if (result == PulseOpen::OK && !pulse) {
        pulse_output_close();
        return PulseOpen::NO_SERVER;
    }
    return result;
}

int audio_device_open(AudioDeviceInfo* info, bool mute)
{
    *info = AudioDeviceInfo{};
    g_silent = false;
    g_latency = AudioLatency{};
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    g_pulse = false;
    bool tried = false;
    if (!mute) {
        const PulseOpen own = try_own_stream(info->reason, sizeof(info->reason));
        if (own == PulseOpen::OK) {
            g_pulse = true;
            std::snprintf(info->driver, sizeof(info->driver), "pulseaudio");
            return AUDIO_OK;
        }
        tried = own == PulseOpen::NO_ANSWER;  // the reason says so; no other driver is tried
    }
    if (!mute && !tried) {
        // Read by the PulseAudio client library when SDL's stream connects; a
        // value the user set stays.
        char latency_ms[16];
        std::snprintf(latency_ms, sizeof(latency_ms), "%d", AUDIO_SERVER_LATENCY_MS);
        setenv("PULSE_LATENCY_MSEC", latency_ms, 0);
        if (try_open(g_forced_first_driver, info->reason, sizeof(info->reason)) == AUDIO_OK) {
            describe_output(info);
            return AUDIO_OK;
        }
    }
    if (mute) {
        std::snprintf(info->reason, sizeof(info->reason), "muted");
    }
    info->silent = true;
    g_silent = true;
    char dummy_reason[200];
    int status = try_open(g_fallback_driver, dummy_reason, sizeof(dummy_reason));
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (status == AUDIO_OK) {
        describe_output(info);
    }
    return status;
}

void audio_device_force_drivers(const char* first, const char* fallback)
{
    g_forced_first_driver = first;
    g_fallback_driver = fallback != nullptr ? fallback : "dummy";
}

void audio_device_start(AudioModule* module)
{
    ring_clear(g_rows);
    anchor_clear(g_published);
    g_heard_frame = -1;
    g_heard_position = {0, 0};
    g_module = module;
    g_start_ns = monotonic_ns();
    if (g_pulse) {
        pulse_output_start(module, push_row);
        return;
    }
    SDL_PauseAudioDevice(g_device, 0);
}

int64_t audio_device_heard_frame()
{
    if (g_pulse) {
        const int64_t heard = std::min(pulse_output_heard_frame(), pulse_output_frames_rendered() - 1);
        g_heard_frame = std::max(heard, g_heard_frame);
        return g_heard_frame;
    }
    HeardAnchorValue last{};
    if (!anchor_read(g_published, &last)) {
        return g_heard_frame;
    }
    // Negative when the silent driver rendered a buffer ahead of its due time.
    const int64_t now = monotonic_ns();
    const int64_t elapsed_ns = now - last.time_ns;
    // Never ahead of the wall clock since playback started: a device that
    // took its first buffers faster than real time has not played them yet.
    const int64_t heard = std::min(audio_heard_at(last.frame, elapsed_ns, g_latency), ns_to_frames(now - g_start_ns));
    g_heard_frame = std::max(heard, g_heard_frame);
    return g_heard_frame;
}

int64_t audio_device_render_lead()
{
    const int64_t heard = audio_device_heard_frame();
    if (g_pulse) {
        return pulse_output_frames_rendered() - heard;
    }
    HeardAnchorValue last{};
    anchor_read(g_published, &last);
    return last.frame + g_latency.buffer_frames - heard;
}

AudioHeard audio_device_heard()
{
    AudioHeard result{g_heard_position, 0};
    const int64_t heard = audio_device_heard_frame();
    RowEvent event{};
    while (heard >= 0 && ring_peek(g_rows, &event) && static_cast<int64_t>(event.frame) <= heard) {
        ring_pop(g_rows);
        result.position = {event.order, event.row};
        if (event.sync) {
            ++result.syncs;
        }
    }
    g_heard_position = result.position;
    return result;
}

SoundOutages audio_device_outages()
{
    return g_pulse ? pulse_output_outages() : SoundOutages{};
}

void audio_device_close()
{
    if (g_pulse) {
        pulse_output_close();  // stops the main loop that renders
        g_pulse = false;
    }
    if (g_device != 0) {
        SDL_CloseAudioDevice(g_device);  // waits for a running callback
        g_device = 0;
    }
    audio_module_close(g_module);
    g_module = nullptr;
    if (g_sdl_audio_up) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdl_audio_up = false;
    }
    SDL_Quit();
}
