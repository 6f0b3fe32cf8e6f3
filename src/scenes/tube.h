// Texture tunnel with a wavy picture wipe and a spin-out.
#pragma once

#include "shell/types.h"

void tube_load();
void tube_frame(Pixel* frame, int32_t* depth, float step);
