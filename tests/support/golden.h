// Golden checksums of scene frames. A test states the values it expects in a
// table; after an intended change, run it with TAVRIN_PRINT_GOLDEN=1 to print
// the new values ("GOLDEN <name> 0x...") and paste them into the table. Every
// table runs twice from the same start, so each golden also proves that the
// same inputs give the same frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/checksum.h"
#include "core/types.h"

void expect_golden(const char* name, uint64_t actual, uint64_t golden);

// One row of a golden table: with the music clock at (order, row) the scene
// runs `repeat` frames of `step` ticks; then g_frame's checksum is `golden`.
struct GoldenStep {
    const char* name;
    int32_t order, row;
    float step;
    int repeat;
    uint64_t golden;
    void (*before)() = nullptr;  // if set, called once before the row's first frame
};

// One checked frame of a scripted run: after frame `frame` (counting from 0)
// g_frame's checksum is `golden`.
struct GoldenFrame {
    const char* name;
    int frame;
    uint64_t golden;
};

// Runs the rows in order, from the state start() leaves, and checks each
// golden; then does it all again and checks that every checksum repeats.
// Before start() the show buffers are cleared and the music clock set to
// (0, 0). seed: the FNV-1a seed the goldens were taken with.
void expect_golden_steps(const std::function<void()>& start, SceneFrameFn frame,
                         const std::vector<GoldenStep>& steps, uint64_t seed = FNV1A64_SEED);

// The same for a scripted run: drive(f) sets the inputs of frame f and runs
// the scene; frames 0 up to the last checked one run, twice.
void expect_golden_frames(const std::function<void()>& start,
                          const std::function<void(int frame)>& drive,
                          const std::vector<GoldenFrame>& checks, uint64_t seed = FNV1A64_SEED);
