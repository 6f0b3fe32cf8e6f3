// Warped rotozoom with a masked picture.
#pragma once

#include "shell/types.h"

void warp_load();
void warp_frame(Pixel* frame, int32_t* depth, float step);
