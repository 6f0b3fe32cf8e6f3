// The show's own stream's clock: the last timing report as a lock-free
// anchor, carried forward on the wall clock, and the count of outages.
#include "platform/sound/pulse_clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/sound/audio.h"
#include "platform/sound/heard_anchor.h"

// Turns occasional pairs of frame and time into a position for any moment. A report or a loss
// publishes a new anchor, and readers add the time elapsed since it. The outage counters sit
// beside the anchor and are gathered into one struct for the notice. pulse_output_start resets
// both before the show's sound begins.
static HeardAnchor g_anchor;
static std::atomic<uint32_t> g_lost{0};
static std::atomic<uint32_t> g_regained{0};
static std::atomic<uint32_t> g_stalled{0};
static std::atomic<uint32_t> g_moved{0};
// -1 means it has not happened, since frame 0 is a real position.
static std::atomic<int64_t> g_first_moved{-1};
static std::atomic<int64_t> g_first_lost{-1};
static std::atomic<int64_t> g_last_regained{-1};

int64_t pulse_clock_now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void pulse_clock_reset()
{
    anchor_clear(g_anchor);
    g_lost.store(0);
    g_regained.store(0);
    g_stalled.store(0);
    g_moved.store(0);
    g_first_moved.store(-1);
    g_first_lost.store(-1);
    g_last_regained.store(-1);
}

void pulse_clock_report(int64_t frame, int64_t now_ns)
{
    anchor_publish(g_anchor, frame, now_ns, true);
}

int64_t pulse_clock_extrapolate(int64_t now_ns)
{
    HeardAnchorValue a{};
    if (!anchor_read(g_anchor, &a)) {
        return -1;
    }
    if (!a.running) {
        return a.frame;
    }
    const int64_t ns = now_ns - a.time_ns;
    // Whole seconds and the remainder are scaled apart, so a long gap cannot overflow the product.
    // At 44100 Hz, 1.5 s adds 44100 + 22050 = 66150 frames.
    return a.frame + ns / 1000000000 * AUDIO_RATE + ns % 1000000000 * AUDIO_RATE / 1000000000;
}

bool pulse_clock_reported()
{
    return g_anchor.published.load(std::memory_order_acquire);
}

void pulse_clock_lost(int64_t now_ns, bool was_playing, SoundLoss why)
{
    // Failed retries during an outage also arrive here, so one outage is counted once.
    if (!was_playing && pulse_clock_reported()) {
        return;  // already running on the wall clock
    }
    // With no report yet the extrapolation is -1, and the clock starts from frame 0.
    const int64_t heard = std::max<int64_t>(pulse_clock_extrapolate(now_ns), 0);
    anchor_publish(g_anchor, heard, now_ns, true);
    if (!was_playing) {
        return;
    }
    // fetch_add returns the old count, so only the first loss records its frame.
    if (g_lost.fetch_add(1) == 0) {
        g_first_lost.store(heard);
    }
    // Stalls are counted within g_lost, so equal counts mean every loss was a stall.
    if (why == SoundLoss::STALLED) {
        g_stalled.fetch_add(1);
    }
}

void pulse_clock_moved()
{
    const int64_t heard = std::max<int64_t>(pulse_clock_extrapolate(pulse_clock_now_ns()), 0);
    if (g_moved.fetch_add(1) == 0) {
        g_first_moved.store(heard);
    }
}

void pulse_clock_regained(int64_t frame)
{
    // Overwritten each time, unlike the first loss, so the latest return remains.
    g_last_regained.store(frame);
    g_regained.fetch_add(1);
}

SoundOutages pulse_clock_outages()
{
    SoundOutages out;
    out.lost = g_lost.load();
    out.regained = g_regained.load();
    out.first_lost = g_first_lost.load();
    out.last_regained = g_last_regained.load();
    out.stalled = g_stalled.load();
    out.moved = g_moved.load();
    out.first_moved = g_first_moved.load();
    return out;
}
