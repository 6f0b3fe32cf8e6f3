// WAV files: 16-bit PCM, stereo, interleaved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/output_file.h"

// Writes the whole file into out (created) and puts it in place.
bool write_wav(OutputFile* out, int sample_rate, const std::vector<int16_t>& stereo, std::string* error);
