// Numeric helpers with the x86 results the show relies on, free of undefined
// behaviour: truncating float-to-int, wrapping 32-bit arithmetic, and
// per-channel saturating pixel arithmetic (channels never carry).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/types.h"

// 16.16 fixed point: the whole part in the upper 16 bits, the fraction in the
// lower 16. >> FIX16_SHIFT floors to the whole part (arithmetic shift).
using Fix16 = int32_t;
constexpr int FIX16_SHIFT = 16;
constexpr Fix16 FIX16_ONE = 1 << FIX16_SHIFT;  // 65536

// Truncation toward zero as cvttsd2si does it: NaN and values outside the
// int32 range give the most negative int.
inline int32_t trunc_i32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

inline int32_t wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// 32-bit product that wraps like imul.
inline int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr Pixel RED_MASK = 0x0000ffu;
constexpr Pixel GREEN_MASK = 0x00ff00u;
constexpr Pixel BLUE_MASK = 0xff0000u;

inline int pixel_r(Pixel p) { return static_cast<int>(p & 0xff); }
inline int pixel_g(Pixel p) { return static_cast<int>((p >> 8) & 0xff); }
inline int pixel_b(Pixel p) { return static_cast<int>((p >> 16) & 0xff); }

// Channels are expected in 0..255.
inline Pixel make_pixel(int r, int g, int b)
{
    return static_cast<Pixel>(r) | (static_cast<Pixel>(g) << 8) | (static_cast<Pixel>(b) << 16);
}

inline int clamp_channel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Channel-wise a + b, each channel limited to 255; bits 24-31 of the result are zero.
inline Pixel add_saturate(Pixel a, Pixel b)
{
    int r = pixel_r(a) + pixel_r(b);
    int g = pixel_g(a) + pixel_g(b);
    int bl = pixel_b(a) + pixel_b(b);
    return make_pixel(r > 255 ? 255 : r, g > 255 ? 255 : g, bl > 255 ? 255 : bl);
}

// Channel-wise a - b, each channel floored at 0; bits 24-31 of the result are zero.
inline Pixel sub_saturate(Pixel a, Pixel b)
{
    int r = pixel_r(a) - pixel_r(b);
    int g = pixel_g(a) - pixel_g(b);
    int bl = pixel_b(a) - pixel_b(b);
    return make_pixel(r < 0 ? 0 : r, g < 0 ? 0 : g, bl < 0 ? 0 : bl);
}

// v << bits in 32 bits, dropping the bits shifted out (shl); for 16.16 conversion
// of values whose whole part may not fit in 16 bits.
inline int32_t wrap_shl(int32_t v, int bits)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << bits);
}

// a / b truncating toward zero; b must not be 0. INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t wrap_div(int32_t a, int32_t b)
{
    if (b == -1) {
        return wrap_sub(0, a);
    }
    return a / b;
}
