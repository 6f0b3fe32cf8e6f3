// The presenter: follows the window, keeps the layout chosen for it
// (textmode/layout.h), converts the frame for that layout and hands the cells
// to the platform. Owns the chosen layout and the cells of the wider or
// coarser layouts. Sizes in cells, cell sizes in pixels.
#pragma once

#include "core/room.h"
#include "shell/options.h"
#include "textmode/layout.h"

// The one line shown when nothing fits: what is missing in a window of cols x
// rows ("tavrin needs 23 rows, has 22", "tavrin needs 40x23, has 30x12",
// "tavrin needs 160 columns for --layout 2x1, has 100").
struct NoticeText {
    char text[96];
};
NoticeText layout_notice(LayoutChoice forced, int cols, int rows);

// Sets the layout the live show asks for (--layout; AUTO chooses) and the
// room whose screen hooks (geometry, ready, present, notice) show it; the room
// must outlive the show.
void presenter_start(LayoutChoice forced, const ShowRoom& room);

// The frame driver's present hook in the live show: follows the window's
// size and cell shape, converts g_frame / g_cells for the layout and shows them.
void present_frame();
