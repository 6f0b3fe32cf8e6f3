// The music writer's entry points beside write_music: the song as an .it file
// and a listening render through libopenmpt.
#pragma once

#include <string>

// Renders the song (as written to tavrin.mo3) through libopenmpt to a 16-bit
// stereo 44100 Hz WAV file. False after printing what went wrong.
bool render_music_wav(const std::string& path);
