// The loading sequence and the table of loaders, one row per loader.
#include "shell/loading.h"

#include <cstdio>

#include "gfx2d/text_writer.h"
#include "scenes/ball.h"
#include "scenes/flare_tunnel.h"
#include "scenes/lens.h"
#include "scenes/machine_room.h"
#include "scenes/pole.h"
#include "scenes/tangent_lens.h"
#include "scenes/tube.h"
#include "scenes/twin_tunnels.h"
#include "scenes/warp.h"
#include "scenes/welcome.h"
#include "scenes/wipe.h"
#include "shell/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

const LoaderRow LOADERS[] = {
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
const int LOADER_COUNT = sizeof(LOADERS) / sizeof(LOADERS[0]);

void load_assets()
{
    build_trig_tables();
    for (const LoaderRow& row : LOADERS) {
        row.load();
        if (row.dot_after) {
            std::printf(".");
            std::fflush(stdout);
        }
    }
    g_sync_flash.store(0.0f);
    g_scratch = new Pixel[FRAME_SIZE];
}

void load_all()
{
    std::printf("loading");
    std::fflush(stdout);
    g_pcx_palette = new Pixel[256]();
    g_frame = new Pixel[FRAME_SIZE];
    g_depth = new int32_t[FRAME_SIZE];
    load_assets();
    g_shade_converter.build_table(0xFFFF);
    g_glyph_converter.build_table(0xFFFF);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_frame[i] = 0;
    }
}
