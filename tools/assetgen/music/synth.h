// Instrument synthesis: every sample of the song, computed from formulas and a
// fixed-seed noise generator, so each run gives the same 16-bit PCM.
// Sample rate 44100 Hz; tonal samples carry their tuning in Sample.c5_speed.
#pragma once

#include <vector>

#include "assetgen/music/song.h"

// Sample numbers (1-based, the order of synth_samples()).
enum SampleId : int {
    SMP_KICK = 1,
    SMP_SNARE,
    SMP_HAT_CLOSED,
    SMP_HAT_OPEN,
    SMP_BASS,
    SMP_PAD,
    SMP_ARP,
    SMP_LEAD,
    SMP_BELL,
    SMP_CRASH,
    SMP_SWELL,
    SMP_IMPACT,
    SMP_STAB,
    SMP_RISER,
    SMP_SWEEP,
    SMP_SAW_LEAD,
    SMP_SUB,
};
constexpr int SAMPLE_COUNT = SMP_SUB;

// The stab is one chord sample played at any pitch: these are its notes in
// semitones above the played note (root, fifth, octave: no third, so it sits
// on major and minor chords alike).
constexpr int STAB_INTERVALS[3] = {0, 7, 12};

std::vector<Sample> synth_samples();
