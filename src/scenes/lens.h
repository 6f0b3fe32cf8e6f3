// Lens over a drifting texture.
#pragma once

#include "shell/types.h"

void lens_load();
void lens_frame(Pixel* frame, int32_t* depth, float step);
