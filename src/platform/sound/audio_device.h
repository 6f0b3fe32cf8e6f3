// Live playback: the sound output and the clock of the position being heard.
// Once started, the module belongs to the audio thread (libpulse's main loop
// or SDL's callback); the main thread only reads the row changes it
// publishes and the position heard.
// Without a sound device the show runs silently on a silent driver that keeps
// real time.
#pragma once

#include <cstdint>

#include "platform/sound/audio.h"

constexpr uint32_t AUDIO_BUFFER_FRAMES = 882;  // 20 ms per device buffer

// The most a device may take ahead of the wall clock (its own buffers and a
// server's): one that asks for more, faster than real time, is made to wait.
constexpr int64_t AUDIO_PACE_AHEAD_NS = 250000000;

// Sound servers spoken to through the PulseAudio protocol (PulseAudio itself,
// pipewire-pulse) are asked for this overall latency through their own knob,
// PULSE_LATENCY_MSEC, unless the user's environment already sets it: enough
// buffering that a busy machine can be late for a callback or two without a
// dropout. The heard clock counts it, so the picture stays on the sound.
constexpr int AUDIO_SERVER_LATENCY_MS = 60;

// What lies between the decoder and the speaker, in sample frames.
struct AudioLatency {
    int64_t buffer_frames = AUDIO_BUFFER_FRAMES;  // per callback: the device buffer granted
    // The sound server's overall latency (its buffer and its sink's) as
    // configured; 0 with no server, where the previous device buffer plays
    // while the callback fills the next one.
    int64_t server_frames = 0;
};

// SDL reports nothing of the server's own latency, so the clock assumes that
// a server still holds its overall latency less one buffer (the room that
// woke the callback) less this much. Calibrated end to end with
// scripts/sound_sync.py asking for 60 ms (a flash on the screen against the
// same flash heard; a flash shows in the first frame drawn after its row is
// heard, 8 ms later on average at 60 frames a second): with 6 ms the
// picture's median ran 6-10 ms late under PulseAudio 16.1 and from 2 ms
// early to 7 ms late under pipewire-pulse 0.3.65; 10 ms puts every run
// between 9 ms early and 5 ms late. Only for 60 ms: the servers keep
// different shares of a larger request.
constexpr int64_t AUDIO_SERVER_TRIM_FRAMES = 441;  // 10 ms

// Frames still to be heard before the first frame of a buffer whose callback
// runs now: one device buffer without a server; with one, the server's
// overall latency less the one buffer of room that woke the callback, less
// AUDIO_SERVER_TRIM_FRAMES (never below 0).
int64_t audio_queued_ahead(const AudioLatency& latency);

// The sample frame heard elapsed_ns after the callback that rendered the
// buffer starting at `first` began. Never past the last frame rendered.
// Before the first frame of the show it is negative.
int64_t audio_heard_at(int64_t first, int64_t elapsed_ns, const AudioLatency& latency);

// PULSE_LATENCY_MSEC as the PulseAudio client library reads it (a whole
// number of milliseconds above 0) in frames at 44100 Hz; 0 when unset or not a number.
int64_t audio_pulse_latency_frames(const char* value);

struct AudioDeviceInfo {
    bool silent = false;      // no sound device: the silent driver runs the clock
    char reason[200] = {};    // why the sound device failed, when silent
    char driver[32] = {};     // SDL's audio driver in use
    AudioLatency latency;     // granted and assumed
};

// Opens the output at 44100 Hz stereo int16 (paused). Returns AUDIO_OK, or
// AUDIO_ERROR_DEVICE_INIT / AUDIO_ERROR_DEVICE_OPEN when not even the silent
// driver works. The sound libraries' own complaints are kept off the terminal.
// A sound server that takes the connection and does not answer is given
// PULSE_OUTPUT_ANSWER_MS (2 s) in all, then the show runs silently. With
// mute no sound device is opened at all: the silent driver keeps the clock.
int audio_device_open(AudioDeviceInfo* info, bool mute = false);

// Test hook: the driver to try first instead of the system's default (null:
// default), and the silent one to fall back to (null: "dummy").
void audio_device_force_drivers(const char* first, const char* fallback);

// Hands the module to the audio thread and starts the output.
void audio_device_start(AudioModule* module);

struct AudioHeard {
    AudioPosition position;  // the newest row at or before the frame being heard
    uint32_t syncs;          // sync rows reached since the previous call
};

// Main thread, once per video frame. Before the first row is heard: order 0, row 0.
AudioHeard audio_device_heard();

// The sample frame being heard now (main thread; monotonic; -1 before any).
int64_t audio_device_heard_frame();
// Frames rendered so far minus the frame heard now: the delay of the clock.
int64_t audio_device_render_lead();

// What became of the sound during the show: the show's own stream carries
// on without its server and takes a new one when it comes back.
struct SoundOutages {
    uint32_t lost = 0;           // times the sound was lost while playing
    uint32_t regained = 0;       // times a new stream took over
    int64_t first_lost = -1;     // music frame heard when the sound was first lost
    int64_t last_regained = -1;  // music frame the last new stream began with
    uint32_t stalled = 0;        // of the losses, times the server stopped answering (over 0.5 s)
    uint32_t moved = 0;          // times the server moved the stream to another output
    int64_t first_moved = -1;    // music frame heard when it first moved
};

SoundOutages audio_device_outages();

// Stops the output, frees the module it was given and the audio subsystem.
void audio_device_close();
