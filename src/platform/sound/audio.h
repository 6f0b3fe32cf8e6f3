// Tracker module decoding: load a module, find its sync rows, check that its
// play path reaches a row, and render it in sub-chunks while following its
// order and row. Audio is 44100 Hz stereo, int16 interleaved (L, R).
// Frame numbers count sample frames from the start of the module. Offline
// stepping for the recorder and tests is in platform/offline_music.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/audio_ring.h"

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
    AUDIO_ERROR_NO_END = 6,         // the module's play path never reaches the show's end position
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

// True when the module's bytes, played once from the start as the player plays
// them (order jumps, pattern breaks, pattern loops, delays), reach `order` and
// `row` before the song ends. A fresh decoder walks the play path without
// rendering sound, so any open module is left untouched.
bool audio_module_reaches_row(const void* data, size_t size, int32_t order, int32_t row);

using RowEventSink = void (*)(void* user, const RowEvent& event);

// Renders `frames` frames into out (2 * frames int16) in pieces of at most
// AUDIO_CHUNK_FRAMES and calls sink for every change of order or row, dated by
// the first frame of the piece in which it showed (the first call reports the
// start position at frame 0). Past the module's end it writes silence.
void audio_module_render(AudioModule* module, int16_t* out, uint32_t frames, RowEventSink sink, void* user);
uint64_t audio_module_frames_rendered(const AudioModule* module);

// The recorder and the tests step modules offline through this header too.
// What is wrong with the module file at path for an "Error(n)" class of
// opening it (3, 4, 5): "data/tavrin.mo3 is empty"; the path alone for others.
std::string music_file_problem(int error, const std::string& path);

#include "platform/sound/offline_music.h"  // IWYU pragma: export
