// WAV files: 16-bit PCM, stereo, interleaved. The header goes first, before
// the show runs, so an output that cannot be written (a full device) fails
// at once; its sizes are put in at the end where the file can be rewritten,
// and stay "unknown" (0xFFFFFFFF, as streaming writers do) on a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/output_file.h"

// Writes the header into out (created).
bool wav_begin(OutputFile* out, int sample_rate, std::string* error);
// Writes the samples, sets the header's sizes and puts the file in place.
bool wav_finish(OutputFile* out, const std::vector<int16_t>& stereo, std::string* error);
