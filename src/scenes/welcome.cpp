// Welcome scroller over a polar pattern, with three closing flashes. (not drawn yet).
#include "scenes/welcome.h"

void welcome_load() {}

void welcome_frame(Pixel*, int32_t*, float) {}
