// The list of asset problems collected during loading.
#include "shell/load_errors.h"

static std::vector<std::string> g_asset_errors;

void report_asset_error(const std::string& file, const std::string& what)
{
    g_asset_errors.push_back(file + ": " + what);
}

const std::vector<std::string>& asset_errors()
{
    return g_asset_errors;
}

void clear_asset_errors()
{
    g_asset_errors.clear();
}
