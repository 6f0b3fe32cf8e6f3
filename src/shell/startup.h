// The program's start-up sequence and frame loop.
#pragma once

// Returns the exit status: 0 after the end or Esc, 1 after a quit request or a failure.
int run_show(int argc, char** argv);

