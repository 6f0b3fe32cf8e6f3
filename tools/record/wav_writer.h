// WAV files: 16-bit PCM, stereo, interleaved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool write_wav(const std::string& path, int sample_rate, const std::vector<int16_t>& stereo,
               std::string* error);
