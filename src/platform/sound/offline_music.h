// Offline stepping of a module at a fixed video frame rate, for the recorder
// and tests: no device, deterministic.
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

#include "platform/sound/audio.h"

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
