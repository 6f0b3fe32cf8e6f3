// Z-buffered texture rasteriser: triangles and spans into an 80 x 50 Frame,
// depth and texture coordinates interpolated linearly in 16.16 fixed point.
// Depth buffer entries are depth x 65536; larger (nearer zero) is nearer.
#pragma once

#include <cstdint>

#include "core/numeric.h"
#include "core/types.h"

// Corners in screen pixels (any value, clipped here), depth in projector units,
// u and v in texels (wrapped to 0..255). texture is 256 x 256.
void draw_triangle(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                   int32_t x2, int32_t y2, int32_t z2, int32_t u0, int32_t v0, int32_t u1,
                   int32_t v1, int32_t u2, int32_t v2, const Pixel* texture, Pixel* frame,
                   int32_t* depth);

// One row: columns xl..xr-1 (whole pixels, clipped to 0..79); z, u, v are 16.16;
// row_offset is row * 80.
void draw_span(int32_t xl, int32_t xr, int32_t zl, int32_t zr, int32_t ul, int32_t ur,
               int32_t vl, int32_t vr, int32_t row_offset, const Pixel* texture, Pixel* frame,
               int32_t* depth);
