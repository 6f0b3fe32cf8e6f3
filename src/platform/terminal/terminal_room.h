// The terminal room's part of the show's table of hooks: the screen and the
// keys in the user's terminal.
#pragma once

#include "core/room.h"

// Fills the screen and input hooks of *room; the rest is left as it is.
void terminal_room_fill(ShowRoom* room);

// A room with only the terminal's hooks filled, for tests and benchmarks that
// present without the rest of the show.
const ShowRoom& terminal_room();
