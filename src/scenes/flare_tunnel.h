// Flare tunnel: rings of flare sprites flying at the viewer, with a lens overlay.
#pragma once

#include "shell/types.h"

void flare_tunnel_load();
void flare_tunnel_frame(Pixel* frame, int32_t* depth, float step);
