// The recorder's music: the show's module rendered offline at a fixed frame
// rate, giving the position heard at each video frame, whether a sync row was
// reached, and the frame's audio (44100 Hz stereo s16).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/frame_driver.h"

constexpr int RECORD_SAMPLE_RATE = 44100;

struct MusicFrame {
    MusicPosition position;
    bool sync;  // a sync row was reached since the previous frame
};

// Opens path for offline rendering at fps video frames per second.
bool music_source_open(const std::string& path, int fps, std::string* error);

// Renders the audio of the next video frame; appends its interleaved samples to audio
// (when not null) and returns the position heard at that frame.
MusicFrame music_source_next_frame(std::vector<int16_t>* audio);

void music_source_close();
