// Triangle rasteriser: corners sorted by row, a long edge from the top to the
// bottom corner and two short edges, each stepping x, z, u, v in 16.16 per row.
// All 16.16 arithmetic wraps in 32 bits as the integer unit does.
#include "render3d/rasteriser.h"

#include <utility>

#include "core/numeric.h"

namespace {

struct Corner {
    int32_t x, y, z, u, v;
};

// An edge's current position and its per-row steps.
struct Edge {
    Fix16 x, z, u, v;
    Fix16 dx, dz, du, dv;
};

Fix16 edge_slope(int32_t dq, int32_t dy)
{
    return dy == 0 ? 0 : wrap_div(wrap_shl(dq, FIX16_SHIFT), dy);
}

// Slopes of the edge from corner a to corner b; dq and dy both taken as b - a.
Edge edge_between(const Corner& a, const Corner& b)
{
    const int32_t dy = wrap_sub(b.y, a.y);
    Edge e{};
    e.dx = edge_slope(wrap_sub(b.x, a.x), dy);
    e.dz = edge_slope(wrap_sub(b.z, a.z), dy);
    e.du = edge_slope(wrap_sub(b.u, a.u), dy);
    e.dv = edge_slope(wrap_sub(b.v, a.v), dy);
    return e;
}

void edge_start(Edge& e, const Corner& c)
{
    e.x = wrap_shl(c.x, FIX16_SHIFT);
    e.z = wrap_shl(c.z, FIX16_SHIFT);
    e.u = wrap_shl(c.u, FIX16_SHIFT);
    e.v = wrap_shl(c.v, FIX16_SHIFT);
}

// n single steps at once; the same result as n wrapping additions.
void edge_advance(Edge& e, uint32_t n)
{
    e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) + static_cast<uint32_t>(e.dx) * n);
    e.z = static_cast<int32_t>(static_cast<uint32_t>(e.z) + static_cast<uint32_t>(e.dz) * n);
    e.u = static_cast<int32_t>(static_cast<uint32_t>(e.u) + static_cast<uint32_t>(e.du) * n);
    e.v = static_cast<int32_t>(static_cast<uint32_t>(e.v) + static_cast<uint32_t>(e.dv) * n);
}

// Rows first..last-1 between two edges. Rows above the screen are stepped over
// in one jump; row_offset follows the row (row * 80, wrapping).
void fill_rows(int32_t first, int32_t last, Edge& left, Edge& right, int32_t& row_offset,
               const Pixel* texture, Pixel* frame, int32_t* depth)
{
    int32_t row = first;
    if (row < 0 && row < last) {
        const int32_t stop = last < 0 ? last : 0;
        const uint32_t skipped = static_cast<uint32_t>(stop) - static_cast<uint32_t>(row);
        edge_advance(left, skipped);
        edge_advance(right, skipped);
        row_offset = static_cast<int32_t>(static_cast<uint32_t>(row_offset) + skipped * 80u);
        row = stop;
    }
    for (; row < last; ++row) {
        draw_span(left.x >> FIX16_SHIFT, right.x >> FIX16_SHIFT, left.z, right.z, left.u, right.u,
                  left.v, right.v, row_offset, texture, frame, depth);
        row_offset = wrap_add(row_offset, FRAME_W);
        edge_advance(left, 1);
        edge_advance(right, 1);
    }
}

}  // namespace

void draw_span(int32_t xl, int32_t xr, int32_t zl, int32_t zr, int32_t ul, int32_t ur,
               int32_t vl, int32_t vr, int32_t row_offset, const Pixel* texture, Pixel* frame,
               int32_t* depth)
{
    if (xl == xr || xl > FRAME_W - 1 || xr < 0) {
        return;
    }
    // Steps over the unclipped width, so a clipped span keeps its gradient.
    const int32_t n = xr - xl;
    const int32_t dz = wrap_div(wrap_sub(zr, zl), n);
    const int32_t du = wrap_div(wrap_sub(ur, ul), n);
    const int32_t dv = wrap_div(wrap_sub(vr, vl), n);
    if (xr > FRAME_W) {
        xr = FRAME_W;
    }
    if (xl < 0) {
        zl = wrap_sub(zl, wrap_mul(dz, xl));
        ul = wrap_sub(ul, wrap_mul(du, xl));
        vl = wrap_sub(vl, wrap_mul(dv, xl));
        xl = 0;
    }
    // A span whose left end lies right of its right end never draws.
    for (int32_t x = xl; x < xr; ++x) {
        const int32_t i = row_offset + x;
        // Strictly nearer: at equal depth the pixel drawn first stays.
        if (zl > depth[i]) {
            const int32_t tu = (ul >> FIX16_SHIFT) & (TEX_SIZE - 1);
            const int32_t tv = (vl >> FIX16_SHIFT) & (TEX_SIZE - 1);
            frame[i] = texture[tv * TEX_SIZE + tu];
            depth[i] = zl;
        }
        zl = wrap_add(zl, dz);
        ul = wrap_add(ul, du);
        vl = wrap_add(vl, dv);
    }
}

void draw_triangle(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                   int32_t x2, int32_t y2, int32_t z2, int32_t u0, int32_t v0, int32_t u1,
                   int32_t v1, int32_t u2, int32_t v2, const Pixel* texture, Pixel* frame,
                   int32_t* depth)
{
    Corner c[3] = {{x0, y0, z0, u0, v0}, {x1, y1, z1, u1, v1}, {x2, y2, z2, u2, v2}};
    // Three compare-and-swaps; corners on the same row keep their order.
    if (c[1].y < c[0].y) {
        std::swap(c[0], c[1]);
    }
    if (c[2].y < c[0].y) {
        std::swap(c[0], c[2]);
    }
    if (c[2].y < c[1].y) {
        std::swap(c[1], c[2]);
    }
    if (c[2].y < 0 || c[0].y > FRAME_H) {
        return;
    }

    Edge a = edge_between(c[0], c[1]);
    Edge b = edge_between(c[1], c[2]);
    Edge longe = edge_between(c[2], c[0]);  // dq and dy both corner 0 minus corner 2
    edge_start(longe, c[0]);
    const int32_t y1c = c[1].y < FRAME_H ? c[1].y : FRAME_H;
    const int32_t y2c = c[2].y < FRAME_H ? c[2].y : FRAME_H;
    int32_t row_offset = wrap_mul(c[0].y, FRAME_W);

    edge_start(a, c[0]);
    if (a.dx < longe.dx) {
        fill_rows(c[0].y, y1c, a, longe, row_offset, texture, frame, depth);
    } else {
        fill_rows(c[0].y, y1c, longe, a, row_offset, texture, frame, depth);
    }

    edge_start(b, c[1]);
    if (b.x < longe.x) {
        fill_rows(y1c, y2c, b, longe, row_offset, texture, frame, depth);
    } else {
        fill_rows(y1c, y2c, longe, b, row_offset, texture, frame, depth);
    }
}
