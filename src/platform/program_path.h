// Where the running program lives: what start-up needs to find the installed
// data beside the program.
#pragma once

#include <string>

// The program's own file as the kernel knows it (/proc/self/exe, symlinks
// resolved, so a moved or linked install still points at its real folder).
// Empty when it cannot be read.
std::string program_path();
