// Text pages (not drawn yet).
#include "scenes/text_pages.h"

void text_frame(Pixel*, int32_t*, float) {}
