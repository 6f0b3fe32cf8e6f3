// Texture tunnel with a wavy picture wipe and a spin-out. (not drawn yet).
#include "scenes/tube.h"

void tube_load() {}

void tube_frame(Pixel*, int32_t*, float) {}
