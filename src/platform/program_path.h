// Where the running program lives, and whether a folder exists: what start-up
// needs to find the installed data beside the program.
#pragma once

#include <string>

// The program's own file as the kernel knows it (/proc/self/exe, symlinks
// resolved, so a moved or linked install still points at its real folder).
// Empty when it cannot be read.
std::string program_path();

// True when path names a directory (a symlink to one counts).
bool directory_exists(const std::string& path);
