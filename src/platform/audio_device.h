// Live playback: the sound output and the clock of the position being heard.
// Once started, the module belongs to the audio thread; the main thread only
// reads the row changes it publishes and a snapshot of when it last rendered.
// Without a sound device the show runs silently on a silent driver that keeps
// real time.
#pragma once

#include <cstdint>

#include "platform/audio.h"

constexpr uint32_t AUDIO_BUFFER_FRAMES = 882;  // 20 ms per device buffer

struct AudioDeviceInfo {
    bool silent = false;      // no sound device: the silent driver runs the clock
    char reason[200] = {};    // why the sound device failed, when silent
};

// Opens the output at 44100 Hz stereo int16 (paused). Returns AUDIO_OK, or
// AUDIO_ERROR_DEVICE_INIT / AUDIO_ERROR_DEVICE_OPEN when not even the silent
// driver works. The sound libraries' own complaints are kept off the terminal.
int audio_device_open(AudioDeviceInfo* info);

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

// Stops the output, frees the module it was given and the audio subsystem.
void audio_device_close();
