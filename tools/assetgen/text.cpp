// Asset writer: text (not written yet).
#include "assetgen/assetgen.h"

bool write_text(const std::string&) { return true; }
