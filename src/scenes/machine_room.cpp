// Machine room: textured room, wobbling object and depth-tested sparks. (not drawn yet).
#include "scenes/machine_room.h"

void machine_room_load() {}

void machine_room_frame(Pixel*, int32_t*, float) {}
