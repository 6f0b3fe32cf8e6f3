// Frame pacing and the show's frame loop. Deadlines are absolute times on the
// monotonic clock in ns, counted from an origin (frame k starts at origin +
// k x 1e9 / fps), so the rate never drifts; a frame that ends past the next
// deadline starts the next one at once and the count starts again from there,
// so a slow moment never brings a burst of catch-up frames.
#pragma once

#include <cstdint>

// The clock the pacer reads and sleeps on: the platform's, or a test's fake one.
struct PacerClock {
    uint64_t (*now_ns)();
    bool (*sleep_until_ns)(uint64_t deadline_ns);  // false when a signal cut it short
};

struct Pacer {
    int fps = 0;             // 0: unpaced, else 1..1000
    uint64_t origin_ns = 0;  // start of frame 0 of the current count
    uint64_t frames = 0;     // frames started since origin_ns
};

// Starts the count at now_ns; fps 0 never waits.
void pacer_start(Pacer* pacer, int fps, uint64_t now_ns);

// Called after each frame: sleeps until the next frame's deadline, or returns
// at once (and counts again from now) when that deadline has passed.
void pacer_wait(Pacer* pacer, const PacerClock& clock);

// What the loop needs from the terminal.
struct FrameLoopHooks {
    bool (*quit_requested)();  // a quit signal or a gone terminal
    bool (*resumed)();         // once after a stop and continue
    int (*poll_keys)(bool* stop);  // takes every waiting key; *stop: one ends the show
};

enum class LoopEnd {
    SHOW_END,  // run_frame reached the end position
    ESCAPE,    // Esc, q or Q
    QUIT,      // quit request
};

// Runs run_frame until the show ends, a key ends it (Esc, q, Q) or a quit
// request, taking all waiting keys after every frame and pacing to fps frames a second (0: as fast as it goes).
LoopEnd run_frame_loop(int fps, const PacerClock& clock, const FrameLoopHooks& hooks);
