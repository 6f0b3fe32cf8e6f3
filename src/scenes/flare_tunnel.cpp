// Flare tunnel: rings of flare sprites flying at the viewer, with a lens overlay. (not drawn yet).
#include "scenes/flare_tunnel.h"

void flare_tunnel_load() {}

void flare_tunnel_frame(Pixel*, int32_t*, float) {}
