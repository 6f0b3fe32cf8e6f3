// The one list of scenes: each scene's loader and per-frame function under one
// name, and the two shell tables built from it: LOADERS (start-up order, with
// the progress dots) and SCHEDULE (music windows, in drawing order). The only
// shell file that includes the scene headers; adding a scene starts here.
#include <climits>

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

namespace {

struct Scene {
    const char* name;
    SceneLoadFn load;
    SceneFrameFn frame;
};

constexpr Scene FLARE_TUNNEL_SCENE = {"flare tunnel", flare_tunnel_load, flare_tunnel_frame};
constexpr Scene TUBE_SCENE = {"tube", tube_load, tube_frame};
constexpr Scene LENS_SCENE = {"lens", lens_load, lens_frame};
constexpr Scene WIPE_SCENE = {"wipe", wipe_load, wipe_frame};
constexpr Scene WELCOME_SCENE = {"welcome", welcome_load, welcome_frame};
constexpr Scene TWIN_TUNNELS_SCENE = {"twin tunnels", twin_tunnels_load, twin_tunnels_frame};
constexpr Scene WARP_SCENE = {"warp", warp_load, warp_frame};
constexpr Scene TANGENT_LENS_SCENE = {"tangent lens", tangent_lens_load, tangent_lens_frame};
constexpr Scene TEXT_PAGES_SCENE = {"text pages", load_text, text_frame};  // its one asset is the text
constexpr Scene BALL_SCENE = {"ball", ball_load, ball_frame};
constexpr Scene POLE_SCENE = {"pole", pole_load, pole_frame};
constexpr Scene MACHINE_ROOM_SCENE = {"machine room", machine_room_load, machine_room_frame};

constexpr LoaderRow loader(const Scene& s) { return {s.name, s.load, true}; }

constexpr int32_t ANY_LOW = INT32_MIN;
constexpr int32_t ANY_HIGH = INT32_MAX;

constexpr ScheduleRow window(int32_t first_order, int32_t first_row, int32_t last_order, const Scene& s)
{
    return {first_order, first_row, last_order, ANY_HIGH, s.frame, s.name};
}

}  // namespace

// The order is fixed: the font first (no dot after it), the text last.
const LoaderRow LOADERS[] = {
    {"font", load_font, false},
    loader(TANGENT_LENS_SCENE),
    loader(TWIN_TUNNELS_SCENE),
    loader(WELCOME_SCENE),
    loader(POLE_SCENE),
    loader(FLARE_TUNNEL_SCENE),
    loader(BALL_SCENE),
    loader(TUBE_SCENE),
    loader(LENS_SCENE),
    loader(MACHINE_ROOM_SCENE),
    loader(WIPE_SCENE),
    loader(WARP_SCENE),
    loader(TEXT_PAGES_SCENE),
};
const int LOADER_COUNT = sizeof(LOADERS) / sizeof(LOADERS[0]);

// Overlapping windows run in table order, the later scene drawing over the
// earlier one. Windows start at (first order, first row) and run to the end
// of their last order.
const ScheduleRow SCHEDULE[] = {
    window(ANY_LOW, ANY_LOW, 3, FLARE_TUNNEL_SCENE),
    window(4, ANY_LOW, 6, TUBE_SCENE),
    window(7, ANY_LOW, 8, BALL_SCENE),
    window(9, ANY_LOW, 10, LENS_SCENE),
    window(11, ANY_LOW, 12, WIPE_SCENE),
    window(12, 36, 15, POLE_SCENE),
    window(15, ANY_LOW, 16, MACHINE_ROOM_SCENE),
    window(17, ANY_LOW, 20, FLARE_TUNNEL_SCENE),
    window(20, ANY_LOW, 23, WELCOME_SCENE),
    window(24, ANY_LOW, 27, TWIN_TUNNELS_SCENE),
    window(28, ANY_LOW, 28, WARP_SCENE),
    window(29, ANY_LOW, 32, TANGENT_LENS_SCENE),
    window(33, ANY_LOW, 37, WARP_SCENE),
    window(31, ANY_LOW, 37, TEXT_PAGES_SCENE),
};
const int SCHEDULE_COUNT = sizeof(SCHEDULE) / sizeof(SCHEDULE[0]);
// The recorder's frame profile keeps one slot per row.
static_assert(sizeof(SCHEDULE) / sizeof(SCHEDULE[0]) <= MAX_SCHEDULE_ROWS);
static_assert(sizeof(SCHEDULE) / sizeof(SCHEDULE[0]) <= MAX_SCHEDULE_ROWS);
