// The list of asset problems collected during loading.
#include "core/load_errors.h"

// Both report functions append to two lists in step, the printable line and the bare path with its
// flag, so the summary can compare paths without parsing text.
struct AssetError {
    std::string file;
    bool unopenable_picture;
};

static std::vector<std::string> g_asset_errors;  // "file: what", parallel to g_error_files
static std::vector<AssetError> g_error_files;

void report_asset_error(const std::string& file, const std::string& what)
{
    g_asset_errors.push_back(file + ": " + what);
    g_error_files.push_back({file, false});
}

void report_unopenable_picture(const std::string& file, const std::string& what)
{
    g_asset_errors.push_back(file + ": " + what);
    g_error_files.push_back({file, true});
}

const std::vector<std::string>& asset_errors()
{
    return g_asset_errors;
}

std::vector<std::string> asset_error_summary()
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < g_asset_errors.size(); ++i) {
        bool seen = false;
        // Looks only at earlier entries: for reports on a, b, a the third is dropped.
        for (size_t j = 0; j < i; ++j) {
            seen = seen || g_error_files[j].file == g_error_files[i].file;
        }
        if (!seen) {
            // The prefix follows the file's first report; a later unopenable one does not add it.
            lines.push_back((g_error_files[i].unopenable_picture ? "error " : "") + g_asset_errors[i]);
        }
    }
    return lines;
}

void clear_asset_errors()
{
    // Emptied together, as the summary indexes both lists by this one's size.
    g_asset_errors.clear();
    g_error_files.clear();
}
