// Where the show's assets are read from. Owns g_data_dir: "data" (relative to
// the current directory) unless start-up chose another folder.
#pragma once

#include <string>

extern std::string g_data_dir;  // no trailing slash

// g_data_dir + "/" + name: the path every loader opens and names in its messages.
std::string data_path(const std::string& name);
