// Frame pacer and frame loop over an injected clock.
#include "shell/pacer.h"

#include "shell/frame_driver.h"

constexpr uint64_t NS_PER_S = 1000000000u;

void pacer_start(Pacer* pacer, int fps, uint64_t now_ns)
{
    pacer->fps = fps;
    pacer->origin_ns = now_ns;
    pacer->frames = 0;
}

void pacer_wait(Pacer* pacer, const PacerClock& clock)
{
    if (pacer->fps <= 0) {
        return;
    }
    pacer->frames += 1;
    // Multiplied out from the origin: 1e9 / 60 is not whole, a running sum would drift.
    uint64_t deadline = pacer->origin_ns + pacer->frames * NS_PER_S / static_cast<uint64_t>(pacer->fps);
    uint64_t now = clock.now_ns();
    if (now >= deadline) {
        pacer_start(pacer, pacer->fps, now);  // late: the next frame starts now, no catching up
        return;
    }
    // A signal ends the sleep early; the loop then looks at the quit flag at once.
    clock.sleep_until_ns(deadline);
}

LoopEnd run_frame_loop(int fps, const PacerClock& clock, const FrameLoopHooks& hooks)
{
    Pacer pacer;
    pacer_start(&pacer, fps, clock.now_ns());
    for (;;) {
        if (hooks.quit_requested()) {
            return LoopEnd::QUIT;
        }
        if (hooks.resumed()) {
            reset_frame_clock();  // the time spent stopped must not become one huge step
            pacer_start(&pacer, fps, clock.now_ns());
        }
        bool end = run_frame();
        bool escape = false;
        hooks.poll_keys(&escape);  // all waiting keys every frame, also the last
        if (end) {
            return LoopEnd::SHOW_END;
        }
        if (escape) {
            return LoopEnd::ESCAPE;
        }
        pacer_wait(&pacer, clock);
    }
}
