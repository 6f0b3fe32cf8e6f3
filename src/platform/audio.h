// Tracker module decoding: load a module, find its sync rows, render it in
// sub-chunks while following its order and row, and step it offline at a
// fixed video frame rate. Audio is 44100 Hz stereo, int16 interleaved (L, R).
// Frame numbers count sample frames from the start of the module.
//
// Offline stepping (recorder, tests): no device, deterministic.
//   int error = 0;
//   OfflineMusic* m = offline_music_open_file("data/tavrin.mo3", 50, 1, &error);
//   for (;;) {
//       OfflineFrame f = offline_music_step(m);  // video frame k = 0, 1, 2, ...
//       // f.position: order and row heard when frame k appears (time k / fps)
//       // f.sync: a sync row began since the previous video frame (or at 0)
//       // f.samples, f.sample_frames: the audio of frame k, from time k / fps
//       //   up to (k + 1) / fps; the pointer is valid until the next step
//   }
//   offline_music_close(m);
// Video frame k starts at sample frame floor(k * 44100 * fps_den / fps_num).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio_ring.h"

constexpr int AUDIO_RATE = 44100;      // sample frames per second
constexpr int AUDIO_CHANNELS = 2;      // interleaved L, R
// Rendering runs in pieces of at most this many frames, so a row change is
// placed within 128 frames (2.9 ms). A tick lasts at least 2.5 / 255 s =
// 432 frames at the fastest IT tempo, so no piece spans two row changes.
constexpr uint32_t AUDIO_CHUNK_FRAMES = 128;

// Error classes printed as "Error(%d)". 0 is success.
enum AudioError : int {
    AUDIO_OK = 0,
    AUDIO_ERROR_DEVICE_INIT = 1,    // the audio subsystem did not start, not even silently
    AUDIO_ERROR_DEVICE_OPEN = 2,    // no output could be opened, not even the silent one
    AUDIO_ERROR_FILE_OPEN = 3,      // the module file is missing or unreadable
    AUDIO_ERROR_FILE_EMPTY = 4,     // the module file has no bytes
    AUDIO_ERROR_NOT_A_MODULE = 5,   // the decoder does not take the bytes as a module
    AUDIO_ERROR_NO_END = 6,         // the module has no pattern row at the show's end position
};

struct AudioPosition {
    int32_t order;
    int32_t row;
};

// True when the decoder found at run time is at least the one built against
// (versions packed as major << 24 | minor << 16 | patch).
bool audio_version_sufficient(uint32_t runtime, uint32_t built);
bool audio_library_version_ok();
// The decoder's name and the "major.minor" version built against, for the version message.
const char* audio_library_name();
const char* audio_library_built_version();

// A decoded module, its sync rows and its render position. Opaque.
struct AudioModule;

// Null on failure, with *error set to an AudioError. The module loops at its end.
AudioModule* audio_module_open_memory(const void* data, size_t size, int* error);
AudioModule* audio_module_open_file(const char* path, int* error);
void audio_module_close(AudioModule* module);

// Sync rows: every (order, row) whose pattern row holds IT/S3M S2x or MOD/XM E8x.
bool audio_module_is_sync_row(const AudioModule* module, int32_t order, int32_t row);
size_t audio_module_sync_row_count(const AudioModule* module);

// True when the order list holds `order` and its pattern has a row `row`.
bool audio_module_has_row(const AudioModule* module, int32_t order, int32_t row);

using RowEventSink = void (*)(void* user, const RowEvent& event);

// Renders `frames` frames into out (2 * frames int16) in pieces of at most
// AUDIO_CHUNK_FRAMES and calls sink for every change of order or row, dated by
// the first frame of the piece in which it showed (the first call reports the
// start position at frame 0). Past the module's end it writes silence.
void audio_module_render(AudioModule* module, int16_t* out, uint32_t frames, RowEventSink sink, void* user);
uint64_t audio_module_frames_rendered(const AudioModule* module);

// Offline stepping at fps_num / fps_den video frames per second.
struct OfflineMusic;

struct OfflineFrame {
    AudioPosition position;
    bool sync;
    uint32_t sample_frames;   // audio frames of this video frame
    const int16_t* samples;   // 2 * sample_frames values
};

OfflineMusic* offline_music_open_memory(const void* data, size_t size, int fps_num, int fps_den, int* error);
OfflineMusic* offline_music_open_file(const char* path, int fps_num, int fps_den, int* error);
OfflineFrame offline_music_step(OfflineMusic* music);
void offline_music_close(OfflineMusic* music);
