// /proc/self/exe for the data lookup at start-up.
#include "platform/program_path.h"

#include <limits.h>
#include <unistd.h>

std::string program_path()
{
    // readlink does not add the terminating zero and truncates silently, so a
    // result that fills the buffer is treated as unreadable.
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
        return {};
    }
    return std::string(buffer, static_cast<size_t>(n));
}
