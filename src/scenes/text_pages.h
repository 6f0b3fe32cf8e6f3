// Text pages: seven pages of the closing text over a darkened band, then a fade to black.
#pragma once

#include "shell/types.h"

void text_frame(Pixel* frame, int32_t* depth, float step);
