// The live page copied as it is from beside the program.
#include "record/live_page.h"

#include <filesystem>

#include "platform/program_path.h"

namespace fs = std::filesystem;

// The page's folder beside the program, or empty with the places looked at in *error.
static std::string find_live_page(std::string* error)
{
    const fs::path program(program_path());
    std::string looked;
    for (const char* relative : LIVE_PAGE_DIRS) {
        // For a program in /usr/bin the second entry gives /usr/share/tavrin/web: the ".." is
        // folded as text, so a folder that does not exist still reads plainly in the message.
        const fs::path dir = (program.parent_path() / relative).lexically_normal();
        // Without a program path no folder can match, so a relative one in the working directory
        // is not taken by mistake.
        bool complete = !program.empty();
        for (const char* name : LIVE_PAGE_FILES) {
            std::error_code ec;
            complete = complete && fs::is_regular_file(dir / name, ec);
        }
        // One missing file rules the folder out, so the copy never mixes two builds.
        if (complete) {
            return dir.string();
        }
        looked += (looked.empty() ? "" : " or ") + dir.string();
    }
    *error = "--web: the live page is missing (looked in " + looked +
             "; scripts/web_build.sh builds it, then the build copies it there)";
    return {};
}

bool write_live_page(const std::string& dir, std::string* error)
{
    const std::string from = find_live_page(error);
    if (from.empty()) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        *error = "cannot create " + dir + ": " + (ec ? ec.message() : "not a folder");
        return false;
    }
    for (const char* name : LIVE_PAGE_FILES) {
        // Without overwrite_existing a second run into the same folder would fail. The first
        // failure ends the loop, leaving the files already copied.
        fs::copy_file(fs::path(from) / name, fs::path(dir) / name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot write " + (fs::path(dir) / name).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}
