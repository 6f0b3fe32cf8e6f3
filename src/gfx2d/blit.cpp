// Scaled sprite blitters (not drawn yet).
#include "gfx2d/blit.h"

void blit_add_scaled(const Pixel*, Pixel*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                     float)
{
}

void blit_add_scaled_depth(const Pixel*, Pixel*, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, const int32_t*)
{
}
