// Pseudo-terminals for tests: a child process on a terminal of a given size,
// and reading all that a pipe or terminal gives.
#pragma once

#include <string>

#include <sys/types.h>

// forkpty with a window of cols x rows cells, each cell_w x cell_h pixels
// (0: the size in pixels is not said). Returns what forkpty returns: 0 in the
// child, whose standard streams are the terminal; the child's pid in the
// parent, with *master the terminal's other end; -1 on failure.
pid_t fork_on_pty(int cols, int rows, int* master, int cell_w = 0, int cell_h = 0);

// All that fd gives until its end: end of file from a pipe, EIO from a pty
// master once the child has gone. Reads interrupted by a signal are retried.
std::string read_to_end(int fd);
