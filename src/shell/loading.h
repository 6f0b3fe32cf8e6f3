// Start-up loading: the shared buffers, the trigonometric tables, every scene
// loader in its fixed order with a progress dot after each but the first,
// and both converter tables.
#pragma once

#include "core/types.h"

struct LoaderRow {
    const char* name;  // for messages and the recorder's start-up timing
    SceneLoadFn load;
    bool dot_after;
};

// The loaders in start-up order; defined with the scene list in shell/scene_list.cpp.
extern const LoaderRow LOADERS[];
extern const int LOADER_COUNT;

// Allocates g_pcx_palette, g_frame and g_depth, zeroed, each unless it exists
// already. load_all's first step; tests and benchmarks set up with it too.
// g_scratch comes later, at the end of load_assets.
void allocate_show_buffers();

// Prints "loading", allocates the buffers, runs load_assets, builds both
// converter tables and clears g_frame.
void load_all();

// Fills the trig tables, runs the loaders, resets g_sync_flash, allocates g_scratch.
void load_assets();
