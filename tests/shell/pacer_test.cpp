// Frame pacing through the real frame loop and frame driver on a fake clock:
// frames start on absolute deadlines, a late frame starts the next at once
// without a burst of catch-up frames, --fps 0 never sleeps, keys and quit
// requests are seen every frame, and a resume starts the count again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/globals.h"
#include "shell/frame_driver.h"
#include "shell/headless.h"
#include "shell/pacer.h"
#include "textmode/shade_converter.h"

namespace {

constexpr uint64_t MS = 1000000;  // ns
constexpr uint64_t START_NS = 5000 * MS;

// The fake world: a clock that only sleeps and frame work move, the work of
// each frame (ns, from a table, the last entry repeating), and what happened.
struct FakeWorld {
    uint64_t now = START_NS;
    std::vector<uint64_t> work;
    std::vector<uint64_t> frame_starts;  // when run_frame read the clock
    std::vector<uint64_t> sleeps;        // deadlines asked for
    int esc_at_frame = -1;               // poll_keys gives Esc after this frame
    int quit_after_frames = 1000;
    int resume_at_frame = -1;            // console_resumed is true before this frame
    int frames_done = 0;
};

FakeWorld g_world;

uint64_t fake_now_ns() { return g_world.now; }

bool fake_sleep_until_ns(uint64_t deadline)
{
    g_world.sleeps.push_back(deadline);
    if (deadline > g_world.now) {
        g_world.now = deadline;
    }
    return true;
}

uint32_t fake_now_ms()
{
    g_world.frame_starts.push_back(g_world.now);
    return static_cast<uint32_t>(g_world.now / MS);
}

HeardMusic fake_position() { return {38, 0, 0}; }  // no scene runs: the frame stays black

void fake_present()
{
    size_t i = static_cast<size_t>(g_world.frames_done);
    g_world.now += g_world.work.empty() ? 0 : g_world.work[std::min(i, g_world.work.size() - 1)];
    g_world.frames_done += 1;
}

bool fake_quit() { return g_world.frames_done >= g_world.quit_after_frames; }
bool fake_resumed()
{
    if (g_world.frames_done != g_world.resume_at_frame) {
        return false;
    }
    g_world.resume_at_frame = -1;
    g_world.now += 2000 * MS;  // stopped for 2 s
    return true;
}
int fake_keys(bool* stop)
{
    *stop = g_world.frames_done - 1 == g_world.esc_at_frame;
    return *stop ? 1 : 0;
}

const PacerClock FAKE_CLOCK = {fake_now_ns, fake_sleep_until_ns};
const FrameLoopHooks FAKE_HOOKS = {fake_quit, fake_resumed, fake_keys};

LoopEnd run_world(int fps, FakeWorld world)
{
    static Pixel frame[FRAME_SIZE];
    static int32_t depth[FRAME_SIZE];
    static bool table_built = false;
    if (!table_built) {
        g_shade_converter.build_table(0xFFFF);
        table_built = true;
    }
    g_frame = frame;
    g_depth = depth;
    g_color_mode = true;
    reset_frame_clock();
    g_world = world;
    g_platform = {fake_now_ms, fake_position, fake_present};
    return run_frame_loop(fps, FAKE_CLOCK, FAKE_HOOKS);
}

// Frame k of a count starting at origin, at fps.
uint64_t deadline(uint64_t origin, uint64_t k, uint64_t fps) { return origin + k * 1000000000u / fps; }

}  // namespace

TEST(Pacer, FramesStartOnAbsoluteDeadlinesWithoutDrift)
{
    struct Case {
        const char* name;
        int fps;
        uint64_t work_ns;
    } cases[] = {
        {"60 fps, light frames", 60, 2 * MS},
        {"60 fps, frames just in time", 60, 16 * MS},
        {"7 fps (1e9/7 is not whole)", 7, 1 * MS},
        {"1000 fps", 1000, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld w;
        w.work = {c.work_ns};
        w.quit_after_frames = 600;
        EXPECT_EQ(run_world(c.fps, w), LoopEnd::QUIT);
        ASSERT_EQ(g_world.frame_starts.size(), 600u);
        for (uint64_t k = 0; k < 600; ++k) {
            ASSERT_EQ(g_world.frame_starts[k], deadline(START_NS, k, static_cast<uint64_t>(c.fps)))
                << "frame " << k;
        }
        // One sleep per frame, to the next deadline (the last frame's sleep
        // happens before the quit request is seen).
        ASSERT_EQ(g_world.sleeps.size(), 600u);
    }
}

TEST(Pacer, LateFrameStartsTheNextAtOnceWithoutCatchingUp)
{
    // 60 fps; frame 3 takes 100 ms, six periods.
    FakeWorld w;
    w.work = {1 * MS, 1 * MS, 1 * MS, 100 * MS, 1 * MS};
    w.quit_after_frames = 10;
    run_world(60, w);
    const std::vector<uint64_t>& s = g_world.frame_starts;
    ASSERT_EQ(s.size(), 10u);
    uint64_t late_end = deadline(START_NS, 3, 60) + 100 * MS;
    EXPECT_EQ(s[4], late_end) << "the frame after a late one starts at once";
    for (uint64_t k = 5; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s[k], deadline(late_end, k - 4, 60)) << "the count starts again from the late frame";
    }
    for (size_t k = 1; k < s.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(s[k] - s[k - 1], 1000000000u / 60) << "no burst: frames never come closer than a period";
    }
    EXPECT_EQ(g_world.sleeps.size(), 9u) << "no sleep after the late frame";
}

TEST(Pacer, UnpacedNeverSleeps)
{
    FakeWorld w;
    w.work = {1 * MS};
    w.quit_after_frames = 50;
    EXPECT_EQ(run_world(0, w), LoopEnd::QUIT);
    EXPECT_EQ(g_world.frame_starts.size(), 50u);
    EXPECT_TRUE(g_world.sleeps.empty());
    EXPECT_EQ(g_world.now, START_NS + 50 * MS);
}

TEST(Pacer, EscEndsWithinOneFrameAndResumeRestartsTheCount)
{
    {
        SCOPED_TRACE("Esc after frame 4");
        FakeWorld w;
        w.work = {1 * MS};
        w.esc_at_frame = 4;
        EXPECT_EQ(run_world(60, w), LoopEnd::ESCAPE);
        EXPECT_EQ(g_world.frames_done, 5) << "no frame after the one that read Esc";
        EXPECT_EQ(g_world.sleeps.size(), 4u) << "no sleep after Esc";
    }
    {
        SCOPED_TRACE("stopped for 2 s before frame 3");
        FakeWorld w;
        w.work = {1 * MS};
        w.resume_at_frame = 3;
        w.quit_after_frames = 6;
        run_world(50, w);
        const std::vector<uint64_t>& s = g_world.frame_starts;
        ASSERT_EQ(s.size(), 6u);
        uint64_t resumed_at = deadline(START_NS, 3, 50) + 2000 * MS;
        EXPECT_EQ(s[3], resumed_at);
        EXPECT_EQ(s[4], resumed_at + 20 * MS);
        EXPECT_EQ(s[5], resumed_at + 40 * MS);
        EXPECT_EQ(g_world.sleeps.size(), 6u) << "one sleep a frame, none skipped to catch up";
    }
}
