// The start-up choice between ./data and the installed copy beside the program.
#include "shell/data_lookup.h"

#include <filesystem>

#include "core/asset_path.h"
#include "platform/file_read.h"
#include "platform/program_path.h"

// Works out the installed folder from the program's path as text, and picks g_data_dir by asking
// which folder exists, ./data first. The choice and the error text both go through
// installed_data_dir(program_path()), so the message names the folder that was tried.
std::string installed_data_dir(const std::string& program_file)
{
    std::filesystem::path file(program_file);
    if (program_file.empty() || !file.has_parent_path()) {
        return {};
    }
    // program_path() resolves symlinks, so folding ".." is exact here.
    std::string dir = (file.parent_path() / INSTALLED_DATA_DIR).lexically_normal().string();
    // data_path adds its own slash, so g_data_dir must not end in one; the size test keeps a bare
    // "/" from becoming empty.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

bool select_data_dir()
{
    g_data_dir = "data";
    if (directory_exists(g_data_dir.c_str())) {
        return true;
    }
    std::string installed = installed_data_dir(program_path());
    if (!installed.empty() && directory_exists(installed.c_str())) {
        g_data_dir = installed;
        return true;
    }
    return false;
}

std::string no_data_folder_text()
{
    const std::string installed = installed_data_dir(program_path());
    return "no data folder: neither ./data nor " + (installed.empty() ? std::string(INSTALLED_DATA_DIR) : installed) +
           " exists";
}
