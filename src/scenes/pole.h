// Deforming environment-mapped pole, added over the picture.
#pragma once

#include "shell/types.h"

void pole_load();
void pole_frame(Pixel* frame, int32_t* depth, float step);
