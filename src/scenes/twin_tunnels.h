// Twin tunnels with dark spots, masked pictures and sync flashes.
#pragma once

#include "shell/types.h"

void twin_tunnels_load();
void twin_tunnels_frame(Pixel* frame, int32_t* depth, float step);
