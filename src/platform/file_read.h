// Whole regular files into memory, with a size limit known before reading.
// The file is opened non-blocking and its type and size are checked on the
// descriptor before any byte is read, so a FIFO, a device, a directory or a
// huge sparse file is refused at once instead of blocking or filling memory.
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
// than the 1 MiB limit for a picture", "cannot be read: ...". Throws nothing.
bool read_regular_file(const char* path, FileLimit limit, std::vector<uint8_t>* bytes,
                       std::string* error) noexcept;

// True when path names an existing directory (following symlinks).
bool directory_exists(const char* path) noexcept;
