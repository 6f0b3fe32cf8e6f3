// Where the show's assets are read from, and how large each kind may be.
// Owns g_data_dir: "data" (relative to the current directory) unless start-up
// chose the installed folder (shell/data_lookup.h).
#pragma once

#include <cstddef>
#include <string>

#include "core/asset_file.h"

extern std::string g_data_dir;  // no trailing slash

// g_data_dir + "/" + name: the path every loader opens and names in its messages.
std::string data_path(const std::string& name);

// The largest file each kind of asset may be; anything larger is refused before
// it is read. The show's own files are far smaller (pictures up to 68 kB,
// models 28 kB, the text model 62 kB, the music 1.2 MB), and a limit also
// bounds what a damaged count in the file can make a loader allocate.
constexpr size_t MIB = size_t{1} << 20;
constexpr FileLimit PICTURE_FILE = {"a picture", 1 * MIB};
constexpr FileLimit MODEL_FILE = {"a 3DS model", 2 * MIB};
constexpr FileLimit TEXT_MODEL_FILE = {"a text model", 1 * MIB};
constexpr FileLimit TEXT_FILE = {"the text", 1 * MIB};
constexpr FileLimit MUSIC_FILE = {"the music", 16 * MIB};
