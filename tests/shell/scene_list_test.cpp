// The scene list: the loaders in their fixed start-up order with the dots,
// and every schedule row calling the frame function its name stands for.
#include <gtest/gtest.h>

#include <string>

#include "gfx2d/text_writer.h"
#include "scenes/ball.h"
#include "scenes/flare_tunnel.h"
#include "scenes/lens.h"
#include "scenes/machine_room.h"
#include "scenes/pole.h"
#include "scenes/tangent_lens.h"
#include "scenes/text_pages.h"
#include "scenes/tube.h"
#include "scenes/twin_tunnels.h"
#include "scenes/warp.h"
#include "scenes/welcome.h"
#include "scenes/wipe.h"
#include "shell/frame_driver.h"
#include "shell/loading.h"

// Compares the shell's LOADERS and SCHEDULE tables row by row with copies written out here.
// Functions are compared by address and not called, so no scene data is needed. Position is part
// of what is checked: moving, adding or dropping a row in either table needs the same change here.
TEST(SceneList, LoadersRunInTheFixedOrderWithADotAfterAllButTheFont)
{
    struct Case {
        const char* what;
        SceneLoadFn load;
        bool dot_after;
    } cases[] = {
        {"font", load_font, false},
        {"tangent lens", tangent_lens_load, true},
        {"twin tunnels", twin_tunnels_load, true},
        {"welcome", welcome_load, true},
        {"pole", pole_load, true},
        {"flare tunnel", flare_tunnel_load, true},
        {"ball", ball_load, true},
        {"tube", tube_load, true},
        {"lens", lens_load, true},
        {"machine room", machine_room_load, true},
        {"wipe", wipe_load, true},
        {"warp", warp_load, true},
        {"text", load_text, true},
    };
    // Must stop the test on a mismatch: the loop below runs to LOADER_COUNT but also indexes
    // cases, so a longer table would read past its end.
    ASSERT_EQ(LOADER_COUNT, static_cast<int>(std::size(cases)));
    for (int i = 0; i < LOADER_COUNT; ++i) {
        SCOPED_TRACE(std::to_string(i + 1) + " " + cases[i].what);
        EXPECT_EQ(LOADERS[i].load, cases[i].load);
        EXPECT_EQ(LOADERS[i].dot_after, cases[i].dot_after);
    }
}

TEST(SceneList, ScheduleRowsCallTheSceneTheyName)
{
    // A name may occur twice, so rows are matched by position, not looked up: flare tunnel is rows
    // 1 and 8, warp rows 11 and 13.
    struct Case {
        const char* name;
        SceneFrameFn frame;
    } cases[] = {
        {"flare tunnel", flare_tunnel_frame}, {"tube", tube_frame},
        {"ball", ball_frame},                 {"lens", lens_frame},
        {"wipe", wipe_frame},                 {"pole", pole_frame},
        {"machine room", machine_room_frame}, {"flare tunnel", flare_tunnel_frame},
        {"welcome", welcome_frame},           {"twin tunnels", twin_tunnels_frame},
        {"warp", warp_frame},                 {"tangent lens", tangent_lens_frame},
        {"warp", warp_frame},                 {"text pages", text_frame},
    };
    ASSERT_EQ(SCHEDULE_COUNT, static_cast<int>(std::size(cases)));
    for (int i = 0; i < SCHEDULE_COUNT; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // The std::string makes this compare characters; two plain char pointers would be compared
        // by address.
        EXPECT_EQ(std::string(SCHEDULE[i].name), cases[i].name);
        EXPECT_EQ(SCHEDULE[i].frame, cases[i].frame);
    }
}
