// Where the show's assets are read from. Owns g_data_dir: "data" (relative to
// the current directory) unless start-up chose the installed folder.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_read.h"

extern std::string g_data_dir;  // no trailing slash

// The installed data folder relative to the program's own folder.
constexpr const char* INSTALLED_DATA_DIR = "../share/tavrin/data";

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

// The installed data folder of a program file: its folder + INSTALLED_DATA_DIR,
// with "." and ".." taken out ("/usr/bin/tavrin" gives "/usr/share/tavrin/data").
// Empty for an empty or folder-less path.
std::string installed_data_dir(const std::string& program_file);

// Sets g_data_dir once at start-up, before loading: "data" when the current
// folder has one (even an empty one), else the installed folder beside the
// running program when that exists. Nothing else is looked at. Returns false,
// leaving "data", when neither exists.
bool select_data_dir();
