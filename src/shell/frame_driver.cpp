// run_frame, the scene schedule (one row per window, in order) and the grey snap.
#include "shell/frame_driver.h"

#include <climits>

#include "scenes/ball.h"
#include "scenes/flare_tunnel.h"
#include "scenes/lens.h"
#include "scenes/machine_room.h"
#include "scenes/pole.h"
#include "scenes/tangent_lens.h"
#include "scenes/text_pages.h"
#include "scenes/tube.h"
#include "scenes/twin_tunnels.h"
#include "scenes/warp.h"
#include "scenes/welcome.h"
#include "scenes/wipe.h"
#include "shell/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

FramePlatform g_platform = {nullptr, nullptr, nullptr};
FrameProfile* g_frame_profile = nullptr;

constexpr int32_t ANY_LOW = INT32_MIN;
constexpr int32_t ANY_HIGH = INT32_MAX;

// Overlapping windows run in table order, the later scene drawing over the earlier one.
const ScheduleRow SCHEDULE[] = {
    {ANY_LOW, ANY_LOW, 3, ANY_HIGH, flare_tunnel_frame, "flare tunnel"},
    {4, ANY_LOW, 6, ANY_HIGH, tube_frame, "tube"},
    {7, ANY_LOW, 8, ANY_HIGH, ball_frame, "ball"},
    {9, ANY_LOW, 10, ANY_HIGH, lens_frame, "lens"},
    {11, ANY_LOW, 12, ANY_HIGH, wipe_frame, "wipe"},
    {12, 36, 15, ANY_HIGH, pole_frame, "pole"},
    {15, ANY_LOW, 16, ANY_HIGH, machine_room_frame, "machine room"},
    {17, ANY_LOW, 20, ANY_HIGH, flare_tunnel_frame, "flare tunnel"},
    {20, ANY_LOW, 23, ANY_HIGH, welcome_frame, "welcome"},
    {24, ANY_LOW, 27, ANY_HIGH, twin_tunnels_frame, "twin tunnels"},
    {28, ANY_LOW, 28, ANY_HIGH, warp_frame, "warp"},
    {29, ANY_LOW, 32, ANY_HIGH, tangent_lens_frame, "tangent lens"},
    {33, ANY_LOW, 37, ANY_HIGH, warp_frame, "warp"},
    {31, ANY_LOW, 37, ANY_HIGH, text_frame, "text pages"},
};
const int SCHEDULE_COUNT = sizeof(SCHEDULE) / sizeof(SCHEDULE[0]);
static_assert(sizeof(SCHEDULE) / sizeof(SCHEDULE[0]) <= MAX_SCHEDULE_ROWS);

bool schedule_row_contains(const ScheduleRow& w, int32_t order, int32_t row)
{
    bool after_start = order > w.first_order || (order == w.first_order && row >= w.first_row);
    bool before_end = order < w.last_order || (order == w.last_order && row <= w.last_row);
    return after_start && before_end;
}

void snap_greys(Pixel* frame)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        Pixel p = frame[i];
        Pixel v = p & 0xff;
        if (p != v * 0x010101u) {
            continue;  // not an exact grey (or bits 24-31 set)
        }
        if (v >= 20 && v <= 23) {
            frame[i] = 0;
        } else if (v >= 72 && v <= 99) {
            frame[i] = 71 * 0x010101u;
        } else if (v >= 144 && v <= 147) {
            frame[i] = 143 * 0x010101u;
        }
    }
}

static bool g_clock_started = false;
static float g_last_time = 0.0f;  // seconds

float advance_clock(uint32_t now_ms)
{
    // 0.001f is 0.0010000000474974513; the product is taken in double and
    // only stored values are rounded to single precision.
    const double ms_to_s = static_cast<double>(0.001f);
    double now = static_cast<double>(now_ms) * ms_to_s;
    if (!g_clock_started) {
        g_last_time = static_cast<float>(now);
        g_clock_started = true;
    }
    float delta = static_cast<float>(now - static_cast<double>(g_last_time));
    g_last_time = static_cast<float>(now);
    return delta * 20.0f;
}

void reset_frame_clock()
{
    g_clock_started = false;
    g_last_time = 0.0f;
}

bool run_frame()
{
    float step = advance_clock(g_platform.now_ms());

    MusicPosition pos = g_platform.music_position();
    g_music_order = pos.order;
    g_music_row = pos.row;

    FrameProfile* profile = g_frame_profile;
    uint64_t t0 = profile ? profile->now_ns() : 0;
    for (int i = 0; i < SCHEDULE_COUNT; ++i) {
        const ScheduleRow& w = SCHEDULE[i];
        bool runs = schedule_row_contains(w, g_music_order, g_music_row);
        if (profile) {
            uint64_t before = profile->now_ns();
            if (runs) {
                w.frame(g_frame, g_depth, step);
            }
            profile->row_ns[i] = profile->now_ns() - before;
            profile->row_ran[i] = runs;
        } else if (runs) {
            w.frame(g_frame, g_depth, step);
        }
    }
    uint64_t t1 = profile ? profile->now_ns() : 0;

    if (g_music_order == END_ORDER && g_music_row >= END_ROW) {
        return true;
    }

    snap_greys(g_frame);
    uint64_t t2 = profile ? profile->now_ns() : 0;
    const ScreenRect whole = {0, 0, FRAME_W, FRAME_H};
    if (g_color_mode) {
        g_shade_converter.convert(g_frame, whole, FRAME_W, 0, 0, g_cells);
    } else {
        g_glyph_converter.convert(g_frame, whole, FRAME_W, 0, 0, g_cells);
    }
    if (profile) {
        uint64_t t3 = profile->now_ns();
        profile->scenes_ns = t1 - t0;
        profile->snap_ns = t2 - t1;
        profile->convert_ns = t3 - t2;
    }
    g_platform.present_cells();
    return false;
}
