// Rotozoomer: the rotation is integer 16.16 from g_cos_fx / g_sin_fx, rounded
// down to whole picture pixels (arithmetic >> FIX16_SHIFT) before the float scale.
#include "gfx2d/rotozoom.h"

#include "core/globals.h"
#include "core/numeric.h"

constexpr int CENTRE_X = 40;
constexpr int CENTRE_Y = 25;

void rotozoom(const Pixel* picture, int32_t tex_w, int32_t tex_h, int32_t angle, float scale,
              Pixel* dst)
{
    // Callers pass 0..1023; the mask only keeps a stray angle inside the tables.
    const Fix16 c = g_cos_fx[angle & TRIG_MASK];
    const Fix16 s = g_sin_fx[angle & TRIG_MASK];
    const double k = scale;
    for (int y = 0; y < FRAME_H; ++y) {
        const int32_t i = y - CENTRE_Y;
        for (int x = 0; x < FRAME_W; ++x) {
            const int32_t j = x - CENTRE_X;
            // |c|, |s| <= FIX16_ONE and |i|, |j| <= 40: the products stay far inside 32 bits.
            const int32_t u = (c * j - s * i) >> FIX16_SHIFT;
            const int32_t v = (s * j + c * i) >> FIX16_SHIFT;
            const int32_t px = wrap_add(trunc_i32(u * k), tex_w >> 1);
            const int32_t py = wrap_add(trunc_i32(v * k), tex_h >> 1);
            if (px >= 0 && px < tex_w && py >= 0 && py < tex_h) {
                dst[y * FRAME_W + x] = picture[py * tex_w + px];
            }
        }
    }
}
