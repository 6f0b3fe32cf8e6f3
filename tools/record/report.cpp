// Recorder tables: sorting for percentiles, /proc for memory, the presenting bench.
#include "record/report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "record/cast_writer.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_ASAN 1
#endif
#endif
#ifdef TAVRIN_ASAN
// From the sanitizer runtime (g++ ships no header for its allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "core/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

uint64_t now_ns()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// /proc/self/statm resident minus shared pages: file-backed pages (code and
// libraries paged in as they first run) are left out. Reads with open/read
// into a stack buffer, so measuring allocates nothing.
long long own_resident_kb()
{
#ifdef TAVRIN_ASAN
    // Under AddressSanitizer the resident pages include its shadow memory and
    // quarantine, which wander by a few pages; its allocator's own count of
    // the bytes the program has allocated is the figure that shows a leak.
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[128];
    ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    unsigned long long size = 0, resident = 0, shared = 0;
    if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3 || shared > resident) {
        return -1;
    }
    return static_cast<long long>((resident - shared) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) / 1024);
}

static uint64_t percentile(std::vector<uint64_t>& v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * (v.size() - 1) + 0.5);
    return v[i];
}

static double mean(const std::vector<uint64_t>& v)
{
    double sum = 0;
    for (uint64_t x : v) {
        sum += static_cast<double>(x);
    }
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

void bench_start(BenchTimes* bench, ColourMode colour)
{
    bench->encoded.assign(ANSI_FRAME_MAX_BYTES, 0);
    bench->layout_cells.assign(LAYOUT_MAX_CELLS, 0);
    bench->targets.assign(LAYOUT_MAX_CELLS, CellTarget{});
    for (LayoutChoice layout : {LayoutChoice::L1X1, LayoutChoice::L2X1, LayoutChoice::L1X2, LayoutChoice::L2X2}) {
        PresentCost cost;
        cost.layout = layout;
        cost.plan = choose_layout(LAYOUT_MAX_W, LAYOUT_MAX_H, 0, 0, layout);
        cost.plan.left = 0;  // a terminal of the layout's own size
        cost.plan.top = 0;
        cost.screen = std::make_unique<AnsiScreen>();
        cost.screen->colours = &cast_colours(colour);  // palette unless --color says: as the live show in xterm
        cost.screen->repeat_len = 3;
        cost.plain = std::make_unique<AnsiScreen>();
        cost.plain->colours = &cast_colours(colour);
        bench->present.push_back(std::move(cost));
    }
}

void bench_present(BenchTimes* bench)
{
    TextConverter& converter = g_color_mode ? static_cast<TextConverter&>(g_shade_converter)
                                            : static_cast<TextConverter&>(g_glyph_converter);
    for (PresentCost& cost : bench->present) {
        uint64_t t0 = now_ns();
        LayoutCells shown = layout_cells(cost.plan, g_frame, g_cells, converter, bench->layout_cells.data());
        const CellTarget* targets = nullptr;
        if (g_color_mode) {
            layout_targets(cost.plan, g_frame, bench->targets.data());
            targets = bench->targets.data();
        }
        cost.cells_ns += now_ns() - t0;
        size_t n = ansi_encode_frame(cost.screen.get(), shown.cells, cost.plan.cells_w, cost.plan.cells_h,
                                     shown.stride, 0, 0, bench->encoded.data(), targets);
        cost.ns += now_ns() - t0;
        cost.bytes += n;
        cost.plain_bytes += ansi_encode_frame(cost.plain.get(), shown.cells, cost.plan.cells_w, cost.plan.cells_h,
                                              shown.stride, 0, 0, bench->encoded.data(), targets);
        ++cost.frames;
    }
}

void print_summary(bool ended, MusicPosition position, uint64_t frames, uint64_t show_checksum,
                   bool ascii_ok, long long memory_first_kb, long long memory_last_kb,
                   long long memory_max_kb, const std::vector<WindowStats>& windows)
{
    std::printf("end %s %d:%d\n", ended ? "reached" : "missed", position.order, position.row);
    std::printf("frames %llu checksum %016llx ascii_printable %d\n", static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(show_checksum), ascii_ok ? 1 : 0);
    std::printf("memory first_kb %lld last_kb %lld max_kb %lld\n", memory_first_kb, memory_last_kb,
                memory_max_kb);
    for (size_t i = 0; i < windows.size(); ++i) {
        const WindowStats& w = windows[i];
        std::printf("window %zu %s frames %llu nonblack %llu all %016llx\n", i, SCHEDULE[i].name,
                    static_cast<unsigned long long>(w.frames), static_cast<unsigned long long>(w.nonblack),
                    static_cast<unsigned long long>(w.frames_checksum));
    }
}

void print_bench(BenchTimes* bench, std::vector<WindowStats>& windows, int fps, uint64_t startup_ns,
                 uint64_t frames, uint64_t show_ns)
{
    std::printf("%-4s %-14s %8s %10s %10s %10s\n", "row", "scene", "frames", "min us", "median us", "max us");
    for (size_t i = 0; i < windows.size(); ++i) {
        std::vector<uint64_t>& v = windows[i].cost_ns;
        std::printf("%-4zu %-14s %8zu %10.1f %10.1f %10.1f\n", i + 1, SCHEDULE[i].name, v.size(),
                    percentile(v, 0.0) / 1e3, percentile(v, 0.5) / 1e3, percentile(v, 1.0) / 1e3);
    }
    auto line = [](const char* name, std::vector<uint64_t>& v) {
        std::printf("%-19s %8zu %10.1f %10.1f %10.1f\n", name, v.size(), percentile(v, 0.0) / 1e3,
                    percentile(v, 0.5) / 1e3, percentile(v, 1.0) / 1e3);
    };
    const double frame_ns = mean(bench->total_ns);
    line("snap greys", bench->snap_ns);
    line("conversion", bench->convert_ns);
    line("whole frame", bench->total_ns);
    std::printf("start-up (loading and both tables): %.1f ms\n", startup_ns / 1e6);
    std::printf("show: %llu frames in %.2f s (%.0f frames per second, music rendering included)\n",
                static_cast<unsigned long long>(frames), show_ns / 1e9, frames / (show_ns / 1e9));

    // Presenting: the layout's cells and the encoder's bytes, on this run's
    // frames (content as the show sees it at this frame rate); the terminal's
    // write() and the audio thread are not included.
    std::printf("\npresenting, %.1f us whole frame on average; at %d fps and unpaced (as fast as frame and "
                "present go):\n", frame_ns / 1e3, fps);
    // bytes/frame: to a terminal that repeats characters (CSI n b), as xterm;
    // no REP: to one that does not. cells us: the layout's own cells from the
    // frame (1x1 shows the converted cells as they are).
    std::printf("%-7s %11s %8s %9s %11s %12s %12s %10s %12s\n", "layout", "bytes/frame", "no REP", "cells us",
                "present us", "CPU % core", "bytes/s", "unpaced fps", "bytes/s");
    for (const PresentCost& cost : bench->present) {
        const double n = cost.frames > 0 ? static_cast<double>(cost.frames) : 1.0;
        const double bytes = static_cast<double>(cost.bytes) / n;
        const double present_ns = static_cast<double>(cost.ns) / n;
        const double cpu = (frame_ns + present_ns) * fps / 1e9 * 100.0;
        const double unpaced_fps = frame_ns + present_ns > 0 ? 1e9 / (frame_ns + present_ns) : 0.0;
        std::printf("%-7s %11.0f %8.0f %9.1f %11.1f %12.2f %12.0f %10.0f %12.0f\n", layout_name(cost.layout),
                    bytes, static_cast<double>(cost.plain_bytes) / n, static_cast<double>(cost.cells_ns) / n / 1e3, present_ns / 1e3, cpu, bytes * fps,
                    unpaced_fps, bytes * unpaced_fps);
    }
}
