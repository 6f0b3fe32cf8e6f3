// Deforming environment-mapped pole, added over the picture. (not drawn yet).
#include "scenes/pole.h"

void pole_load() {}

void pole_frame(Pixel*, int32_t*, float) {}
