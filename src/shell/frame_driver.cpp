// run_frame and the grey snap; the schedule's rows are in shell/scene_list.cpp.
#include "shell/frame_driver.h"

#include "core/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

// Builds one picture from the clock and the music position: the scenes whose windows match draw in
// table order into the same g_frame and g_depth, so a later row works on what an earlier one left.
// The frame is then snapped, converted and presented. A backend must fill g_platform before the
// first run_frame, and g_last_time carries the time from one call to the next.
FramePlatform g_platform = {nullptr, nullptr, nullptr};
FrameProfile* g_frame_profile = nullptr;

bool schedule_row_contains(const ScheduleRow& w, int32_t order, int32_t row)
{
    // The row matters just in the boundary orders: for a window from (12, 36) to (14, 10), order
    // 13 matches at any row, while (12, 35) and (14, 11) fall outside.
    bool after_start = order > w.first_order || (order == w.first_order && row >= w.first_row);
    bool before_end = order < w.last_order || (order == w.last_order && row <= w.last_row);
    return after_start && before_end;
}

void snap_greys(Pixel* frame)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        Pixel p = frame[i];
        Pixel v = p & 0xff;
        // Multiplying by 0x010101 copies the low byte into all three channels: 0x484848 has v = 72
        // and passes, then becomes grey 71; 0x484849 does not.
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
    // The first call has no earlier time, so it takes its own, and the step is just the rounding
    // of now to float.
    if (!g_clock_started) {
        g_last_time = static_cast<float>(now);
        g_clock_started = true;
    }
    float delta = static_cast<float>(now - static_cast<double>(g_last_time));
    g_last_time = static_cast<float>(now);
    // Twenty ticks make a second: calls 50 ms apart give a delta of 0.05 and a step of about 1.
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

    HeardMusic heard = g_platform.music_heard();
    g_music_order = heard.order;
    g_music_row = heard.row;
    // Raised before the scenes run, so the frame that hears the sync row already sees the flash.
    if (heard.syncs > 0) {
        g_sync_flash.store(1.0f);  // the scenes fade it out again
    }

    FrameProfile* profile = g_frame_profile;
    uint64_t t0 = profile ? profile->now_ns() : 0;
    for (int i = 0; i < SCHEDULE_COUNT; ++i) {
        const ScheduleRow& w = SCHEDULE[i];
        bool runs = schedule_row_contains(w, g_music_order, g_music_row);
        uint64_t before = profile ? profile->now_ns() : 0;
        if (runs) {
            w.frame(g_frame, g_depth, step);
        }
        // Both arrays hold MAX_SCHEDULE_ROWS entries, so SCHEDULE_COUNT must not exceed that.
        if (profile) {
            profile->row_ns[i] = profile->now_ns() - before;
            profile->row_ran[i] = runs;
        }
    }
    uint64_t t1 = profile ? profile->now_ns() : 0;

    // Tested after the scenes, so the last frame is drawn but not presented, and the three stage
    // times in the profile keep the values of the frame before.
    if (g_music_order == END_ORDER && g_music_row >= END_ROW) {
        return true;
    }

    // Must precede the conversion, which reads g_frame.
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
