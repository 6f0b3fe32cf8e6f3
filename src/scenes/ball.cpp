// Deforming environment-mapped ball. (not drawn yet).
#include "scenes/ball.h"

void ball_load() {}

void ball_frame(Pixel*, int32_t*, float) {}
