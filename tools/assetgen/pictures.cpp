// Asset writer: pictures (not written yet).
#include "assetgen/assetgen.h"

bool write_pictures(const std::string&) { return true; }
