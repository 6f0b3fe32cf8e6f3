// popen-based command runner for tests.
#include "support/process.h"

#include <cstdio>

#include <sys/wait.h>

// Runs shell commands and collects their output, reading until the pipe ends before pclose waits
// for the exit status. A pipe that cannot be opened leaves the result at its defaults.
CommandResult run_command(const std::string& command)
{
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        r.output.append(buffer, n);
    }
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string shell_quote(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them.
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}
