// Frame driver: the schedule windows, the end position, the step rule and the grey snap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "scenes/warp.h"
#include "shell/frame_driver.h"
#include "shell/headless.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

static std::vector<std::string> scenes_at(int order, int row)
{
    std::vector<std::string> names;
    for (int i = 0; i < SCHEDULE_COUNT; ++i) {
        if (schedule_row_contains(SCHEDULE[i], order, row)) {
            names.push_back(SCHEDULE[i].name);
        }
    }
    return names;
}

TEST(Schedule, WindowsAndOverlaps)
{
    using V = std::vector<std::string>;
    struct Case {
        int order, row;
        V scenes;
    } cases[] = {
        {0, 0, {"flare tunnel"}},        {3, 63, {"flare tunnel"}},
        {4, 0, {"tube"}},                {6, 63, {"tube"}},
        {7, 0, {"ball"}},                {8, 63, {"ball"}},
        {9, 0, {"lens"}},                {10, 63, {"lens"}},
        {11, 0, {"wipe"}},               {12, 35, {"wipe"}},
        {12, 36, {"wipe", "pole"}},      {13, 0, {"pole"}},
        {14, 63, {"pole"}},              {15, 0, {"pole", "machine room"}},
        {16, 0, {"machine room"}},       {17, 0, {"flare tunnel"}},
        {20, 10, {"flare tunnel", "welcome"}},
        {21, 0, {"welcome"}},            {23, 63, {"welcome"}},
        {24, 0, {"twin tunnels"}},       {27, 63, {"twin tunnels"}},
        {28, 0, {"warp"}},               {29, 0, {"tangent lens"}},
        {31, 0, {"tangent lens", "text pages"}},
        {32, 63, {"tangent lens", "text pages"}},
        {33, 0, {"warp", "text pages"}}, {37, 121, {"warp", "text pages"}},
        {38, 0, {}},                     {65535, 65535, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.row));
        EXPECT_EQ(scenes_at(c.order, c.row), c.scenes);
    }
}

TEST(StepRule, FirstCallIsZeroAndLaterCallsScaleSecondsByTwenty)
{
    reset_frame_clock();
    // The first step is now minus now-rounded-to-float: about 0, not exactly.
    double first = 123456 * static_cast<double>(0.001f);
    float first_step = advance_clock(123456);
    EXPECT_EQ(first_step, static_cast<float>(first - static_cast<float>(first)) * 20.0f);
    EXPECT_NEAR(first_step, 0.0f, 1e-3f);
    // 50 ms later: 0.05 s x 20 = 1 tick, within single precision.
    float step = advance_clock(123506);
    EXPECT_NEAR(step, 1.0f, 1e-4f);
    // The exact value follows the single-precision rule.
    double now = 123506 * static_cast<double>(0.001f);
    float last = static_cast<float>(123456 * static_cast<double>(0.001f));
    EXPECT_EQ(step, static_cast<float>(now - last) * 20.0f);
}

TEST(StepRule, CounterWrapGivesOneLargeNegativeStep)
{
    reset_frame_clock();
    advance_clock(0xFFFFFFF0u);
    float wrapped = advance_clock(10);
    EXPECT_LT(wrapped, -1000.0f);
    float next = advance_clock(60);
    EXPECT_NEAR(next, 1.0f, 1e-3f);
}

TEST(SnapGreys, BandsAndNearMisses)
{
    std::vector<Pixel> frame(FRAME_SIZE, 0);
    struct Case {
        Pixel in, out;
    } cases[] = {
        {0x00141414, 0},          {0x00171717, 0},          {0x00131313, 0x00131313},
        {0x00181818, 0x00181818}, {0x00484848, 0x00474747}, {0x00636363, 0x00474747},
        {0x00646464, 0x00646464}, {0x00909090, 0x008F8F8F}, {0x00939393, 0x008F8F8F},
        {0x00941717, 0x00941717}, {0x00171716, 0x00171716}, {0x01171717, 0x01171717},
        {0x00161717, 0x00161717},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        frame[i] = cases[i].in;
    }
    snap_greys(frame.data());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame[i], cases[i].out);
    }
}

// A frame and depth buffer of its own, the colour converter's table and the
// headless platform: what run_frame needs around it.
static void use_headless_frame()
{
    static Pixel frame[FRAME_SIZE];
    static int32_t depth[FRAME_SIZE];
    g_frame = frame;
    g_depth = depth;
    g_shade_converter.build_table(0xFFFF);
    use_headless_platform();
}

TEST(RunFrame, EndPositionStopsWithoutPresenting)
{
    use_headless_frame();
    // Order 37 runs the warped rotozoom, which draws from its pictures.
    static Pixel black_texture[TEX_PIXELS];
    static Pixel black_picture[FRAME_SIZE];
    g_warp_texture = black_texture;
    g_warp_picture = black_picture;
    g_warp_mask = black_picture;

    g_headless.position = {37, 121};
    EXPECT_FALSE(run_frame());
    EXPECT_EQ(g_headless.frames_presented, 1u);
    EXPECT_EQ(g_music_order, 37);
    EXPECT_EQ(g_music_row, 121);

    g_headless.now_ms += 20;
    g_headless.position = {37, 122};
    EXPECT_TRUE(run_frame());
    EXPECT_EQ(g_headless.frames_presented, 1u);

    g_headless.position = {38, 0};
    EXPECT_FALSE(run_frame());
    EXPECT_EQ(g_headless.frames_presented, 2u);
}

// The flash is raised by the frame that first hears a sync row, before its
// scenes run, and by no other; several rows heard at once raise it once.
TEST(RunFrame, HeardSyncRowsRaiseTheFlash)
{
    use_headless_frame();
    struct Case {
        const char* name;
        int32_t syncs;
        float flash_before;
        float flash_after;
    };
    const Case cases[] = {
        {"none heard: the flash is left as it is", 0, 0.25f, 0.25f},
        {"one heard", 1, 0.0f, 1.0f},
        {"two heard since the last frame", 2, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sync_flash.store(c.flash_before);
        g_headless.position = {38, 0};  // no scene runs, so none lowers the flash
        g_headless.syncs = c.syncs;
        EXPECT_FALSE(run_frame());
        EXPECT_EQ(g_sync_flash.load(), c.flash_after);
        EXPECT_EQ(g_headless.syncs, 0);  // the frame took them
    }
    g_sync_flash.store(0.0f);
}
