// Wavy picture wipe. (not drawn yet).
#include "scenes/wipe.h"

void wipe_load() {}

void wipe_frame(Pixel*, int32_t*, float) {}
