// Sound output straight to a server that speaks the PulseAudio protocol
// (PulseAudio itself, PipeWire's pipewire-pulse), with the server's own
// timing: the frame being heard is the stream's playback time as the server
// reports it, interpolated between reports, so the clock needs no
// assumption about how much the server keeps queued.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/audio.h"

// Overall latency asked for when the environment sets no PULSE_LATENCY_MSEC:
// long enough that the stream never sets a short cycle on the server's
// graph (PipeWire runs every stream at the shortest cycle any of them asks
// for) and that a busy moment cannot empty it.
constexpr int PULSE_OUTPUT_LATENCY_MS = 150;

// Connects to the default server and opens a corked 44100 Hz stereo int16
// stream. False (with the reason) when there is no such server.
bool pulse_output_open(char* reason, size_t reason_size);

// Renders the module from the server's requests, from now on.
void pulse_output_start(AudioModule* module, RowEventSink rows);

// The sample frame being heard now; -1 before the first is heard.
int64_t pulse_output_heard_frame();
// Frames rendered so far.
int64_t pulse_output_frames_rendered();

void pulse_output_close();
