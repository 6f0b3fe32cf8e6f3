// Scaled sprite blitters. The source is stepped in 16.16 fixed point: one
// destination pixel moves src_w * FIX16_ONE / w source columns (and likewise for
// rows); the source column is the position >> FIX16_SHIFT. Placement works in 64 bits
// so far-off centres cannot wrap back onto the frame.
#include "gfx2d/blit.h"

#include "core/numeric.h"

namespace {

// The clipped destination block of one blit and its 16.16 source steps.
struct BlitSpan {
    int64_t left, top;     // destination position of source (0, 0)
    int32_t i0, i1;        // destination rows top + i0 .. top + i1 - 1 are on the frame
    int32_t j0, j1;        // likewise for columns
    Fix16 xstep, ystep;
};

// Sizes above this would overflow the 16.16 positions.
constexpr int32_t MAX_SRC_SIZE = 32767;

bool blit_span(int32_t src_w, int32_t src_h, int32_t w, int32_t h, int32_t cx, int32_t cy,
               BlitSpan* span)
{
    if (w <= 0 || h <= 0 || src_w <= 0 || src_h <= 0 || src_w > MAX_SRC_SIZE ||
        src_h > MAX_SRC_SIZE) {
        return false;
    }
    // Arithmetic shifts: an odd size puts the extra pixel right of / below the centre.
    const int64_t left = static_cast<int64_t>(cx) - (w >> 1);
    const int64_t top = static_cast<int64_t>(cy) - (h >> 1);
    if (top > FRAME_H - 1 || top + h < 0 || left > FRAME_W - 1 || left + w < 0) {
        return false;
    }
    span->left = left;
    span->top = top;
    span->i0 = static_cast<int32_t>(top < 0 ? -top : 0);
    span->i1 = static_cast<int32_t>(top + h > FRAME_H ? FRAME_H - top : h);
    span->j0 = static_cast<int32_t>(left < 0 ? -left : 0);
    span->j1 = static_cast<int32_t>(left + w > FRAME_W ? FRAME_W - left : w);
    // Truncating divisions of positive values.
    span->xstep = src_w * FIX16_ONE / w;
    span->ystep = src_h * FIX16_ONE / h;
    return span->i0 < span->i1 && span->j0 < span->j1;
}

}  // namespace

void blit_add_scaled(const Pixel* src, Pixel* dst, int32_t src_w, int32_t src_h, int32_t w,
                     int32_t h, int32_t cx, int32_t cy, float gain)
{
    if (!(gain > 0.0f)) {  // also rejects NaN
        return;
    }
    if (gain > 1.0f) {
        gain = 1.0f;
    }
    BlitSpan s;
    if (!blit_span(src_w, src_h, w, h, cx, cy, &s)) {
        return;
    }
    const double g = gain;
    // Positions of skipped rows and columns still advance: i * step is their sum.
    Fix16 ypos = s.i0 * s.ystep;
    for (int32_t i = s.i0; i < s.i1; ++i, ypos += s.ystep) {
        const Pixel* src_row = src + (ypos >> FIX16_SHIFT) * src_w;
        const int64_t row_start = (s.top + i) * FRAME_W + s.left;
        Fix16 xpos = s.j0 * s.xstep;
        for (int32_t j = s.j0; j < s.j1; ++j, xpos += s.xstep) {
            const Pixel p = src_row[xpos >> FIX16_SHIFT];
            if (p == 0) {
                continue;
            }
            // Each channel's product is truncated on its own.
            const Pixel add = make_pixel(static_cast<int>(pixel_r(p) * g),
                                         static_cast<int>(pixel_g(p) * g),
                                         static_cast<int>(pixel_b(p) * g));
            dst[row_start + j] = add_saturate(dst[row_start + j], add);
        }
    }
}

void blit_add_scaled_depth(const Pixel* src, Pixel* dst, int32_t src_w, int32_t src_h,
                           int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t depth,
                           const int32_t* depth_buffer)
{
    BlitSpan s;
    if (!blit_span(src_w, src_h, w, h, cx, cy, &s)) {
        return;
    }
    Fix16 ypos = s.i0 * s.ystep;
    for (int32_t i = s.i0; i < s.i1; ++i, ypos += s.ystep) {
        const Pixel* src_row = src + (ypos >> FIX16_SHIFT) * src_w;
        const int64_t row_start = (s.top + i) * FRAME_W + s.left;
        Fix16 xpos = s.j0 * s.xstep;
        for (int32_t j = s.j0; j < s.j1; ++j, xpos += s.xstep) {
            const Pixel p = src_row[xpos >> FIX16_SHIFT];
            const int64_t k = row_start + j;
            // The equal depth is drawn: ties go to the sprite.
            if (p != 0 && depth >= depth_buffer[k]) {
                dst[k] = add_saturate(dst[k], p);
            }
        }
    }
}
