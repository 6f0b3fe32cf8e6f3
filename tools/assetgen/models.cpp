// Asset writer: models (not written yet).
#include "assetgen/assetgen.h"

bool write_models(const std::string&) { return true; }
