// Wavy picture wipe.
#pragma once

#include "shell/types.h"

void wipe_load();
void wipe_frame(Pixel* frame, int32_t* depth, float step);
