// Twin tunnels with dark spots, masked pictures and sync flashes. (not drawn yet).
#include "scenes/twin_tunnels.h"

void twin_tunnels_load() {}

void twin_tunnels_frame(Pixel*, int32_t*, float) {}
