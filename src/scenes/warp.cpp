// Warped rotozoom with a masked picture. (not drawn yet).
#include "scenes/warp.h"

void warp_load() {}

void warp_frame(Pixel*, int32_t*, float) {}
