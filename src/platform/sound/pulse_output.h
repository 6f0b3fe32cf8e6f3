// Sound output straight to a server that speaks the PulseAudio protocol
// (PulseAudio itself, PipeWire's pipewire-pulse), with the server's own
// timing: the frame being heard is the stream's playback time as the server
// last reported it, carried forward on the wall clock, so the clock needs no
// assumption about how much the server keeps queued.
// The show outlives its server: when the stream fails, the clock runs on from
// the last report on the wall clock, the module is rendered silently to keep
// the rows coming, and a new stream is tried every second; when one is up the
// music goes on from the show's position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/audio.h"
#include "platform/sound/audio_device.h"

// Overall latency asked for when the environment sets no PULSE_LATENCY_MSEC:
// long enough that the stream never sets a short cycle on the server's
// graph (PipeWire runs every stream at the shortest cycle any of them asks
// for) and that a busy moment cannot empty it.
constexpr int PULSE_OUTPUT_LATENCY_MS = 150;

// How long start-up waits for a server in all, and each later attempt.
constexpr int PULSE_OUTPUT_ANSWER_MS = 2000;

enum class PulseOpen {
    OK,
    NO_SERVER,  // none there, or it refused us
    NO_ANSWER,  // something took the connection and did not answer in time
};

// Connects to the default server and opens a corked 44100 Hz stereo int16
// stream, in PULSE_OUTPUT_ANSWER_MS at most. The reason when not OK.
PulseOpen pulse_output_open(char* reason, size_t reason_size);

// Renders the module from the server's requests, from now on.
void pulse_output_start(AudioModule* module, RowEventSink rows);

// The sample frame being heard now; -1 before the first is heard. Lock-free.
int64_t pulse_output_heard_frame();
// Frames rendered so far.
int64_t pulse_output_frames_rendered();

SoundOutages pulse_output_outages();

void pulse_output_close();
