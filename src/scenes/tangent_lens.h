// Tangent lens: a picture warped around a drifting centre.
#pragma once

#include "shell/types.h"

void tangent_lens_load();
void tangent_lens_frame(Pixel* frame, int32_t* depth, float step);
