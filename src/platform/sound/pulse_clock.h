// The show's own stream's clock and its outage record, shared by the main
// loop's thread (which publishes) and the main thread (which reads), without
// a lock. Frames are sample frames of the module at 44100 Hz; times are
// CLOCK_MONOTONIC nanoseconds.
#pragma once

#include <cstdint>

#include "platform/sound/audio_device.h"

int64_t pulse_clock_now_ns();

// Forgets every report and outage (the show starts).
void pulse_clock_reset();

// Frame `frame` is being heard at now_ns and the sound moves on.
void pulse_clock_report(int64_t frame, int64_t now_ns);

// The last report carried forward to now_ns on the wall clock; -1 before any.
int64_t pulse_clock_extrapolate(int64_t now_ns);

bool pulse_clock_reported();

enum class SoundLoss {
    GONE,     // the server, the stream or its output went away
    STALLED,  // the server stopped answering
};

// The stream is gone at now_ns: the clock runs on from where it was. Counted
// as a loss when the sound was playing.
void pulse_clock_lost(int64_t now_ns, bool was_playing, SoundLoss why);

// The server moved the stream to another output.
void pulse_clock_moved();

// A new stream took over, its time 0 at module frame `frame`.
void pulse_clock_regained(int64_t frame);

SoundOutages pulse_clock_outages();
