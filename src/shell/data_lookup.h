// The start-up choice of data folder: ./data, else the installed copy beside
// the program. Sets g_data_dir (core/asset_path.h).
#pragma once

#include <string>

// The installed data folder relative to the program's own folder.
constexpr const char* INSTALLED_DATA_DIR = "../share/tavrin/data";

// The installed data folder of a program file: its folder + INSTALLED_DATA_DIR,
// with "." and ".." taken out ("/usr/bin/tavrin" gives "/usr/share/tavrin/data").
// Empty for an empty or folder-less path.
std::string installed_data_dir(const std::string& program_file);

// Sets g_data_dir once at start-up, before loading: "data" when the current
// folder has one (even an empty one), else the installed folder beside the
// running program when that exists. Nothing else is looked at. Returns false,
// leaving "data", when neither exists.
bool select_data_dir();

// The one line for neither folder existing, naming both:
// "no data folder: neither ./data nor /usr/share/tavrin/data exists".
std::string no_data_folder_text();
