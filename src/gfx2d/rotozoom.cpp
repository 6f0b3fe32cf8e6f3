// Rotozoomer (not drawn yet).
#include "gfx2d/rotozoom.h"

void rotozoom(const Pixel*, int32_t, int32_t, int32_t, float, Pixel*) {}
