// The data folder every loader reads from.
#include "core/asset_path.h"

std::string g_data_dir = "data";

std::string data_path(const std::string& name)
{
    return g_data_dir + "/" + name;
}
