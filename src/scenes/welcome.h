// Welcome scroller over a polar pattern, with three closing flashes.
#pragma once

#include "shell/types.h"

void welcome_load();
void welcome_frame(Pixel* frame, int32_t* depth, float step);
