// Tangent lens: a picture warped around a drifting centre. (not drawn yet).
#include "scenes/tangent_lens.h"

void tangent_lens_load() {}

void tangent_lens_frame(Pixel*, int32_t*, float) {}
