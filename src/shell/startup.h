// The program's start-up sequence and frame loop.
#pragma once

#include "core/room.h"

// Returns the exit status: 0 after the end or Esc, 1 after a quit request or a failure.
// room: the screen, keys, clock and music to run in, every hook filled.
int run_show(int argc, char** argv, const ShowRoom& room);

