// The loading sequence; the table of loaders is in shell/scene_list.cpp.
#include "shell/loading.h"

#include <cstdio>

#include "core/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

// Readies the show for its first frame: shared buffers, trigonometric tables, the loaders in table
// order, then the converter tables. load_all clears g_frame last, so nothing drawn there during
// loading reaches the first picture.
void allocate_show_buffers()
{
    if (g_pcx_palette == nullptr) {
        g_pcx_palette = new Pixel[256]();
    }
    if (g_frame == nullptr) {
        g_frame = new Pixel[FRAME_SIZE]();
    }
    if (g_depth == nullptr) {
        g_depth = new int32_t[FRAME_SIZE]();
    }
}

void load_assets()
{
    build_trig_tables();
    for (int i = 0; i < LOADER_COUNT; ++i) {
        const LoaderRow& row = LOADERS[i];
        row.load();
        if (row.dot_after) {
            std::printf(".");
            // No newline follows the dot, so without the flush it could sit in the buffer until
            // loading is over.
            std::fflush(stdout);
        }
    }
    g_sync_flash.store(0.0f);
    // Unlike the other buffers this one is not zeroed, so it must be written before it is read.
    g_scratch = new Pixel[FRAME_SIZE];
}

void load_all()
{
    std::printf("loading");
    std::fflush(stdout);
    allocate_show_buffers();
    load_assets();
    g_shade_converter.build_table(0xFFFF);
    g_glyph_converter.build_table(0xFFFF);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        g_frame[i] = 0;
    }
}
