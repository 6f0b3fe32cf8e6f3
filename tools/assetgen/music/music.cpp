// Asset writer: the music (not written yet).
#include "assetgen/assetgen.h"

bool write_music(const std::string&) { return true; }
