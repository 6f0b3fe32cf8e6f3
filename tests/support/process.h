// Running commands from tests: a shell command's exit status and its output.
#pragma once

#include <string>

struct CommandResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string output;
};

// Runs command through sh; output is its standard output (add 2>&1 for both).
CommandResult run_command(const std::string& command);

// Single-quotes text for sh.
std::string shell_quote(const std::string& text);
