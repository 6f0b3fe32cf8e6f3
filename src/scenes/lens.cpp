// Lens over a drifting texture. (not drawn yet).
#include "scenes/lens.h"

void lens_load() {}

void lens_frame(Pixel*, int32_t*, float) {}
