// The frame driver: one picture per run_frame call. Measures the step,
// reads the music clock (a sync row heard since the last frame raises
// g_sync_flash), runs every scene whose schedule window holds the position,
// snaps three grey bands, converts g_frame to g_cells and presents.
// Step is in ticks (1/20 s), single precision.
#pragma once

#include <cstdint>

#include "core/room.h"
#include "core/types.h"

struct MusicPosition {
    int32_t order;  // 0..65535
    int32_t row;    // 0..65535
};

// What run_frame needs from the outside world: the live show fills it from
// its room (core/room.h), the headless backend for tests and the recorder.
struct FramePlatform {
    uint32_t (*now_ms)();                 // monotonic milliseconds, may wrap
    HeardMusic (*music_heard)();          // position being heard, sync rows since the last read
    void (*present_cells)();              // show g_cells (and g_frame, for other layouts)
};

extern FramePlatform g_platform;

// A window of music positions, both ends inclusive, compared as (order, row) pairs.
struct ScheduleRow {
    int32_t first_order;
    int32_t first_row;
    int32_t last_order;
    int32_t last_row;
    SceneFrameFn frame;
    const char* name;
};

// The schedule rows in order; defined with the scene list in shell/scene_list.cpp.
extern const ScheduleRow SCHEDULE[];
extern const int SCHEDULE_COUNT;

bool schedule_row_contains(const ScheduleRow& row, int32_t order, int32_t row_number);

// Replaces the exact greys 20-23 with black, 72-99 with grey 71, 144-147 with grey 143.
void snap_greys(Pixel* frame);

// The step rule on its own: returns the step for a call at now_ms and updates
// the stored last time. first call: step about 0.
float advance_clock(uint32_t now_ms);

// Forgets the previous call, so the next run_frame is a first call again (tests, recorder).
void reset_frame_clock();

// Optional timing of run_frame's stages for the recorder's benchmark; null in the show.
constexpr int MAX_SCHEDULE_ROWS = 16;

struct FrameProfile {
    uint64_t (*now_ns)();
    uint64_t row_ns[MAX_SCHEDULE_ROWS];  // of the last call: each schedule row's scene, 0 if it did not run
    bool row_ran[MAX_SCHEDULE_ROWS];
    uint64_t scenes_ns;   // all scenes of the frame
    uint64_t snap_ns;     // snap_greys
    uint64_t convert_ns;  // the converter
};

extern FrameProfile* g_frame_profile;

// Returns true once the end position is reached (that frame is not shown).
bool run_frame();
