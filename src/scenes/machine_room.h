// Machine room: textured room, wobbling object and depth-tested sparks.
#pragma once

#include "shell/types.h"

void machine_room_load();
void machine_room_frame(Pixel* frame, int32_t* depth, float step);
