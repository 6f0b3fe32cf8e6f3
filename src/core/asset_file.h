// Reading an asset file whole: the interface loaders use. The body is the
// platform layer's (src/platform/file_read.cpp), as it opens files; loaders
// include only this header, so they stay clear of the OS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The reason given for a file that does not exist.
constexpr const char* FILE_MISSING = "cannot be opened";

// What a file is for and how large it may be: "picture", 1 MiB.
struct FileLimit {
    const char* kind;
    size_t max_bytes;
};

// Replaces *bytes with the whole of path when it is a regular file of at most
// limit.max_bytes. Otherwise returns false and *error says why, without the
// path: "cannot be opened" (no such file), "cannot be opened: Permission
// denied", "is a directory, not a regular file", "is 4294967296 bytes, more
// than the 1 MiB limit for a picture", "cannot be read: ...". Never blocks on
// a FIFO or device (opened non-blocking, type and size checked on the
// descriptor before reading). Throws nothing.
bool read_regular_file(const char* path, FileLimit limit, std::vector<uint8_t>* bytes,
                       std::string* error) noexcept;
