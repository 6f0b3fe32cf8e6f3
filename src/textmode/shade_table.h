// The shade table's layout, shared by the colour converter and its half-block
// chooser: the shade characters, 8-bit channels as 6-bit levels, the table
// index r6 * 4096 + g6 * 64 + b6 and the squared distance the searches use.
#pragma once

#include "core/numeric.h"
#include "textmode/shade_converter.h"

constexpr int32_t CHAR_LIGHT = 176;   // mostly background
constexpr int32_t CHAR_MEDIUM = 177;  // half and half
constexpr int32_t CHAR_DARK = 178;    // mostly foreground
constexpr int32_t CHAR_SOLID = 219;

constexpr int CHANNEL_SHIFT = 2;  // 8-bit channel to 6-bit level
constexpr int R6_STRIDE = 4096;
constexpr int G6_STRIDE = 64;
static_assert(SHADE_TABLE_SIZE == 64 * R6_STRIDE);

// Squared distance in 6-bit units; at most 3 * 9999^2 for 6-bit inputs. Wraps
// like 32-bit integer arithmetic for anything larger.
inline int32_t distance(const int32_t* x, int32_t r, int32_t g, int32_t b)
{
    const int32_t dr = wrap_sub(x[0], r);
    const int32_t dg = wrap_sub(x[1], g);
    const int32_t db = wrap_sub(x[2], b);
    return wrap_add(wrap_add(wrap_mul(dr, dr), wrap_mul(dg, dg)), wrap_mul(db, db));
}

inline int32_t channel6(Pixel p, int shift)
{
    return static_cast<int32_t>((p >> shift) & 0xff) >> CHANNEL_SHIFT;
}

inline int32_t table_index6(int32_t r6, int32_t g6, int32_t b6)
{
    return r6 * R6_STRIDE + g6 * G6_STRIDE + b6;
}
