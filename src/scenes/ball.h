// Deforming environment-mapped ball.
#pragma once

#include "shell/types.h"

void ball_load();
void ball_frame(Pixel* frame, int32_t* depth, float step);
