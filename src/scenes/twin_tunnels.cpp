// Twin tunnels: two textured tunnels with wandering vanishing points, darkened
// there by a soft spot, added, blurred, brightened by the music's sync events,
// with white flashes and two masked pictures. Owns g_twin_* and g_dark_spot;
// reads and lowers g_sync_flash.
#include "scenes/twin_tunnels.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "core/globals.h"
#include "core/numeric.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"

float g_twin_time = 0.0f;
float g_twin_flash = 0.0f;
float g_twin_fade_in = 255.0f;
int32_t g_twin_stage = 0;
Pixel g_dark_spot[3][256];

Pixel* g_twin_texture = nullptr;
Pixel* g_twin_picture1 = nullptr;
Pixel* g_twin_mask1 = nullptr;
Pixel* g_twin_picture2 = nullptr;
Pixel* g_twin_mask2 = nullptr;

// 128 / 3.1415 in single precision: one turn covers the 256 texture rows.
static const double ROWS_PER_RADIAN = static_cast<double>(40.744865f);
// 1 / 255 in single precision.
static const double MASK_SCALE = static_cast<double>(0.003921569f);

constexpr int SPOT_SIZE = 16;

// Coordinates relative to the vanishing point, k = c + CX - 80 and
// i = r + CY - 50, over every CX and CY the paths can reach.
constexpr int REL_K_MIN = 0 + TWIN_CX_MIN - FRAME_W;
constexpr int REL_K_MAX = (FRAME_W - 1) + TWIN_CX_MAX - FRAME_W;
constexpr int REL_I_MIN = 0 + TWIN_CY_MIN - FRAME_H;
constexpr int REL_I_MAX = (FRAME_H - 1) + TWIN_CY_MAX - FRAME_H;
constexpr int REL_W = REL_K_MAX - REL_K_MIN + 1;  // 200
constexpr int REL_H = REL_I_MAX - REL_I_MIN + 1;  // 130

// Per relative position: bits 0-7 the negated depth term -trunc(-1500 / d) & 255,
// bits 8-15 the angle row trunc(atan2(i, k) x ROWS_PER_RADIAN) & 255. Only the
// low 8 bits of either ever reach the texture index, so they are all we keep.
static uint16_t g_twin_rel[REL_W * REL_H];

static void twin_build_tables()
{
    for (int i = -8; i < 8; ++i) {
        for (int k = -8; k < 8; ++k) {
            int32_t level = trunc_i32((8.0 - std::sqrt(static_cast<double>(i * i + k * k))) * 50.0);
            level = clamp_channel(level);
            int e = (i + 8) * SPOT_SIZE + (k + 8);
            g_dark_spot[0][e] = static_cast<Pixel>(level) << 16;
            g_dark_spot[1][e] = static_cast<Pixel>(level) << 8;
            g_dark_spot[2][e] = static_cast<Pixel>(level);
        }
    }
    for (int i = REL_I_MIN; i <= REL_I_MAX; ++i) {
        for (int k = REL_K_MIN; k <= REL_K_MAX; ++k) {
            double d = std::sqrt(static_cast<double>(k * k + i * i));
            int32_t depth_term = d == 0.0 ? 0 : trunc_i32(-1500.0 / d);
            double a = std::atan2(static_cast<double>(i), static_cast<double>(k));
            int32_t angle_row = trunc_i32(a * ROWS_PER_RADIAN);
            g_twin_rel[(i - REL_I_MIN) * REL_W + (k - REL_K_MIN)] =
                static_cast<uint16_t>(((angle_row & 255) << 8) | (-depth_term & 255));
        }
    }
}

void twin_vanishing_point(int32_t r, int32_t v, int32_t f, int32_t h, int32_t* cx, int32_t* cy)
{
    double cf = g_cos[wrap_add(f, 306) & TRIG_MASK];
    double ch = g_cos[h & TRIG_MASK];
    double sf = g_sin[f & TRIG_MASK];
    double sh = g_sin[h & TRIG_MASK];
    *cx = trunc_i32(r * cf * ch) + 40;
    *cy = trunc_i32(v * sf * sh) + 25;
}

void twin_tunnel_draw(Pixel* target, int32_t cx, int32_t cy, int32_t column_base, int32_t twist)
{
    assert(cx >= TWIN_CX_MIN && cx <= TWIN_CX_MAX && cy >= TWIN_CY_MIN && cy <= TWIN_CY_MAX);
    // Modulo-256 arithmetic in unsigned words: the same low bytes as the signed sums.
    const uint32_t col0 = static_cast<uint32_t>(column_base);
    const uint32_t row0 = 0u - static_cast<uint32_t>(twist);
    for (int r = 0; r < FRAME_H; ++r) {
        int i = r + cy - FRAME_H;
        const uint16_t* rel = &g_twin_rel[(i - REL_I_MIN) * REL_W + (cx - FRAME_W - REL_K_MIN)];
        Pixel* out = &target[r * FRAME_W];
        for (int c = 0; c < FRAME_W; ++c) {
            uint32_t e = rel[c];
            uint32_t column = (col0 + (e & 255)) & 255;
            uint32_t row = (row0 + (e >> 8)) & 255;
            out[c] = g_twin_texture[(row << 8) | column];
        }
    }
}

// Each on-screen pixel keeps its own spot entry, however much of the spot is clipped.
void twin_dark_spot(Pixel* target, int32_t sx, int32_t sy)
{
    for (int row = 0; row < SPOT_SIZE; ++row) {
        int y = sy - 8 + row;
        if (y < 0 || y >= FRAME_H) {
            continue;
        }
        for (int col = 0; col < SPOT_SIZE; ++col) {
            int x = sx - 8 + col;
            if (x < 0 || x >= FRAME_W) {
                continue;
            }
            int e = row * SPOT_SIZE + col;
            Pixel p = target[y * FRAME_W + x];
            int32_t b = static_cast<int32_t>(p & BLUE_MASK) - static_cast<int32_t>(g_dark_spot[0][e]);
            int32_t g = static_cast<int32_t>(p & GREEN_MASK) - static_cast<int32_t>(g_dark_spot[1][e]);
            int32_t r = static_cast<int32_t>(p & RED_MASK) - static_cast<int32_t>(g_dark_spot[2][e]);
            target[y * FRAME_W + x] = (b < 0 ? 0u : static_cast<Pixel>(b)) |
                                      (g < 0 ? 0u : static_cast<Pixel>(g)) |
                                      (r < 0 ? 0u : static_cast<Pixel>(r));
        }
    }
}

struct TunnelPath {
    int32_t r;        // horizontal radius
    int32_t v;        // vertical radius
    int32_t f_phase;  // F = P + f_phase
    int32_t h_phase;  // H = 2P + h_phase
};

static void twin_tunnel(Pixel* target, int e, const TunnelPath& path, int32_t p, double t)
{
    int32_t f = wrap_add(p, path.f_phase);
    int32_t h = wrap_add(wrap_mul(2, p), path.h_phase);
    int32_t cx = 0;
    int32_t cy = 0;
    twin_vanishing_point(path.r, path.v, f, h, &cx, &cy);
    int32_t column_base = wrap_sub(trunc_i32(4.0 * t), 128 * e);
    int32_t twist = trunc_i32(-130.0 * std::sin(0.06 * t + e));
    twin_tunnel_draw(target, cx, cy, column_base, twist);

    // H - 512 is half a turn on: the vanishing point again, up to table rounding.
    int32_t sx = 0;
    int32_t sy = 0;
    twin_vanishing_point(path.r, path.v, f, wrap_sub(h, 512), &sx, &sy);
    twin_dark_spot(target, sx, sy);
}

// t = 1 - m / 255 for the tunnels, w = 1 - t held in single precision for the
// picture; each product truncated on its own. A white mask shows the picture.
// The two truncated products never sum above 255 (checked over every m and channel pair).
static void twin_mix(Pixel* frame, const Pixel* picture, const Pixel* mask)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        int m = pixel_r(mask[i]);
        double t = 1.0 - m * MASK_SCALE;
        double w = static_cast<float>(1.0 - t);
        Pixel f = frame[i];
        Pixel p = picture[i];
        int r = trunc_i32(t * pixel_r(f)) + trunc_i32(w * pixel_r(p));
        int g = trunc_i32(t * pixel_g(f)) + trunc_i32(w * pixel_g(p));
        int b = trunc_i32(t * pixel_b(f)) + trunc_i32(w * pixel_b(p));
        frame[i] = make_pixel(r, g, b);
    }
}

// At most one flash per frame; the stages must be passed in order.
static void twin_flash_events()
{
    if ((g_music_order == 25 && g_twin_stage == 0) || (g_music_order == 26 && g_twin_stage == 1) ||
        (g_music_order == 27 && g_twin_stage == 2)) {
        ++g_twin_stage;
        g_twin_flash = 255.0f;
    }
}

void twin_tunnels_load()
{
    twin_build_tables();
    g_twin_texture = load_pcx("green10.pcx", TEX_SIZE, TEX_SIZE);
    g_twin_picture2 = load_pcx("bw2.pcx", FRAME_W, FRAME_H);
    g_twin_mask2 = load_pcx("solvini.pcx", FRAME_W, FRAME_H);
    g_twin_picture1 = load_pcx("bw3.pcx", FRAME_W, FRAME_H);
    g_twin_mask1 = load_pcx("temova.pcx", FRAME_W, FRAME_H);
}

void twin_tunnels_frame(Pixel* frame, int32_t*, float step)
{
    static constexpr TunnelPath PATHS[2] = {{45, 30, -226, 133}, {60, 40, -93, 266}};

    g_twin_time = static_cast<float>(g_twin_time + 1.5 * step);
    const double t = g_twin_time;
    const int32_t p = trunc_i32(2.0 * t);

    for (int i = 0; i < FRAME_SIZE; ++i) {
        frame[i] = 0;
        g_scratch[i] = 0;
    }
    twin_tunnel(g_scratch, 1, PATHS[0], p, t);
    twin_tunnel(frame, 2, PATHS[1], p, t);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        frame[i] = add_saturate(frame[i], g_scratch[i]);
    }
    blur_frame(frame);

    // The music's sync callback may store 1.0 at any time; one load, one store.
    float sync = g_sync_flash.load();
    brighten_frame(frame, trunc_i32(sync * 128.0));
    g_sync_flash.store(static_cast<float>(sync - 0.12 * step));

    if (g_music_order == 25) {
        twin_mix(frame, g_twin_picture1, g_twin_mask1);
    } else if (g_music_order == 26) {
        twin_mix(frame, g_twin_picture2, g_twin_mask2);
    }

    twin_flash_events();
    brighten_frame(frame, trunc_i32(g_twin_flash));
    g_twin_flash = static_cast<float>(g_twin_flash - 15.0 * step);
    brighten_frame(frame, trunc_i32(g_twin_fade_in));
    g_twin_fade_in = static_cast<float>(g_twin_fade_in - 11.0 * step);
}
