// The recorder's measurements and tables: per schedule window frame counts and
// checksums (--summary), per stage costs, and what presenting each layout to a
// terminal costs in CPU time and bytes (--bench). Times in nanoseconds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/checksum.h"
#include "platform/terminal/ansi_encoder.h"
#include "shell/frame_driver.h"
#include "shell/presenter.h"

struct WindowStats {
    uint64_t frames = 0;
    uint64_t nonblack = 0;
    uint64_t frames_checksum = FNV1A64_SEED;  // over all of the window's frames
    std::vector<uint64_t> cost_ns;
};

// One layout's presenting as the live show does it, into a terminal of the
// layout's own size: the layout's cells, then the encoder's changed-cell bytes.
struct PresentCost {
    LayoutChoice layout;
    LayoutPlan plan;
    std::unique_ptr<AnsiScreen> screen;  // a terminal that takes REP (xterm)
    std::unique_ptr<AnsiScreen> plain;   // one that does not: the bytes alone
    uint64_t frames = 0;
    uint64_t bytes = 0;
    uint64_t plain_bytes = 0;
    uint64_t ns = 0;        // the layout's cells and their encoding
    uint64_t cells_ns = 0;  // the layout's cells alone
};

struct BenchTimes {
    std::vector<uint64_t> snap_ns;
    std::vector<uint64_t> convert_ns;
    std::vector<uint64_t> total_ns;  // run_frame: scenes, snap, conversion
    std::vector<PresentCost> present;
    std::vector<char> encoded;       // ANSI_FRAME_MAX_BYTES
    std::vector<Cell> layout_cells;  // LAYOUT_MAX_CELLS
    std::vector<CellTarget> targets;  // LAYOUT_MAX_CELLS
};

uint64_t now_ns();

// The process's resident memory that is its own (heap, stacks, written
// globals), in kB; -1 when /proc cannot be read. Allocates nothing. Under
// AddressSanitizer: the heap bytes in use, as its allocator counts them.
long long own_resident_kb();

// Sets up the 1x1, 2x1 and 1x2 layouts.
void bench_start(BenchTimes* bench, ColourMode colour);

// Presents g_frame / g_cells in each layout of the bench.
void bench_present(BenchTimes* bench);

void print_summary(bool ended, MusicPosition position, uint64_t frames, uint64_t show_checksum,
                   bool ascii_ok, long long memory_first_kb, long long memory_last_kb,
                   long long memory_max_kb, const std::vector<WindowStats>& windows);

void print_bench(BenchTimes* bench, std::vector<WindowStats>& windows, int fps, uint64_t startup_ns,
                 uint64_t frames, uint64_t show_ns);
