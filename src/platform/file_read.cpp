// Reading whole asset files by descriptor: open non-blocking, fstat, check the
// type and size, then read at most the limit plus one byte (a file that grows
// while it is read is caught too).
#include "platform/file_read.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Asked only once S_ISREG has failed, so regular files have no case here. The caller puts "is " in
// front of the returned words.
const char* file_type_name(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

// "1 MiB" for whole mebibytes, else the byte count.
std::string size_text(size_t bytes)
{
    constexpr size_t MIB = size_t{1} << 20;
    // The lower bound keeps 0, also a multiple of MIB, from reading "0 MiB". 16777216 gives "16
    // MiB", while 1572864 (1.5 MiB) stays "1572864 bytes".
    if (bytes >= MIB && bytes % MIB == 0) {
        return std::to_string(bytes / MIB) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

// Starts with a verb so that a file name can stand before it: "is 16777217 bytes, more than the 16
// MiB limit for a module".
std::string too_large(unsigned long long size, FileLimit limit)
{
    return "is " + std::to_string(size) + " bytes, more than the " + size_text(limit.max_bytes) +
           " limit for " + limit.kind;
}

// Needs a size that is not negative and not above limit.max_bytes. The caller checks both, since
// the cast below would turn a negative size into a huge allocation.
bool read_descriptor(int fd, FileLimit limit, off_t size, std::vector<uint8_t>* bytes,
                     std::string* error)
{
    bytes->resize(static_cast<size_t>(size) + 1);  // one byte more shows a file that grew
    size_t got = 0;
    while (got < bytes->size()) {
        // A read may deliver less than asked, so each pass appends at got and asks only for the
        // remainder.
        const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *error = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        // End of file, which comes early when the file shrank after fstat.
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got > limit.max_bytes) {
        *error = too_large(got, limit);
        return false;
    }
    // Drops the unused tail: a steady 100-byte file is read into 101 bytes and cut back to 100.
    bytes->resize(got);
    return true;
}

}  // namespace

// An empty regular file succeeds with no bytes, which audio_module_open_memory then reports as
// AUDIO_ERROR_FILE_EMPTY. On success *error is left untouched.
bool read_regular_file(const char* path, FileLimit limit, std::vector<uint8_t>* bytes,
                       std::string* error) noexcept
{
    try {
        bytes->clear();
        int fd = -1;
        do {
            // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before its
            // type can be checked. O_NOCTTY keeps a terminal device from becoming the controlling
            // terminal.
            fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            *error = errno == ENOENT ? std::string(FILE_MISSING)
                                     : std::string("cannot be opened: ") + std::strerror(errno);
            return false;
        }
        struct stat st {};
        bool ok = false;
        // Asking the descriptor rather than the path ties the answer to the very file that will be
        // read, even if the path is replaced meanwhile.
        if (::fstat(fd, &st) != 0) {
            *error = std::string("cannot be read: ") + std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            *error = std::string("is ") + file_type_name(st.st_mode) + ", not a regular file";
        } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit.max_bytes) {
            *error = too_large(static_cast<unsigned long long>(st.st_size), limit);
        } else {
            ok = read_descriptor(fd, limit, st.st_size, bytes, error);
        }
        ::close(fd);
        if (!ok) {
            // A failed read can leave a partly filled buffer, which must not pass for file
            // content.
            bytes->clear();
        }
        return ok;
    } catch (const std::bad_alloc&) {
        bytes->clear();
        *error = "cannot be read: out of memory";
        return false;
    } catch (...) {
        bytes->clear();
        *error = "cannot be read";
        return false;
    }
}

bool directory_exists(const char* path) noexcept
{
    struct stat st {};
    // A failed stat also gives false, so false does not prove the folder is absent: a parent
    // folder may deny access.
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
