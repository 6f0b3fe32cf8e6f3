// Whole regular files into memory, with a size limit known before reading
// (read_regular_file, declared in core/asset_file.h for the loaders), and
// whether a folder exists. The file is opened non-blocking and its type and
// size are checked on the descriptor before any byte is read, so a FIFO, a
// device, a directory or a huge sparse file is refused at once instead of
// blocking or filling memory.
#pragma once

#include "core/asset_file.h"

// True when path names an existing directory (following symlinks).
bool directory_exists(const char* path) noexcept;
