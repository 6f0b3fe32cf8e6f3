// Layouts: how the 80 x 50 picture maps onto a block of character cells,
// chosen from the window and the cell shape, and the cells and colours of
// each layout. Pure: no terminal, no state. Sizes in cells, cell sizes in pixels.
#pragma once

#include "core/types.h"
#include "textmode/text_converter.h"

// How picture pixels map to terminal cells (see the presenter).
enum class LayoutChoice {
    AUTO,  // chosen from the window and cell size
    L1X1,  // one pixel per cell: 80 x 50 cells
    L2X1,  // one pixel per two cells side by side: 160 x 50 cells
    L1X2,  // one cell per 1 x 2 pixels (a vertical pair): 80 x 25 cells
    L2X2,  // one cell per 2 x 2 pixels: 40 x 25 cells
};

constexpr int LAYOUT_MAX_W = 2 * FRAME_W;  // 160 cells: two cells per pixel side by side
constexpr int LAYOUT_MAX_H = FRAME_H;
constexpr int LAYOUT_MAX_CELLS = LAYOUT_MAX_W * LAYOUT_MAX_H;

// Picture pixels within this factor of square on screen are preferred (135/100).
constexpr int SQUARE_ENOUGH_NUM = 135;
constexpr int SQUARE_ENOUGH_DEN = 100;

// Where and how the picture goes in one window.
struct LayoutPlan {
    bool fits;            // false: no layout fits the window (or not the forced one)
    LayoutChoice layout;  // L1X1, L2X1, L1X2 or L2X2 when fits
    int cells_w;          // cells shown per row
    int cells_h;          // rows shown: 23 or 24 for a 25-row picture in a window that short
    int left;             // 0-based terminal column of the top-left cell, centred
    int top;              // 0-based terminal row of the top-left cell, centred
    int cut_rows;         // picture pixel rows left out at the top, as many at the bottom
};

// The layout for a window of window_cols x window_rows cells whose cells are
// cell_w_px x cell_h_px pixels (either 0: unknown, taken as twice as tall as
// wide). AUTO prefers the layouts whose picture pixels come out within a
// factor 1.35 of square, the largest picture among them; failing that the one
// closest to square, then the largest. A forced layout is used if it fits.
// 25-row pictures also fit a window one or two rows shorter: for each row
// missing, one picture pixel row goes at the top and one at the bottom.
LayoutPlan choose_layout(int window_cols, int window_rows, int cell_w_px, int cell_h_px,
                         LayoutChoice forced);

// The smallest window any layout (or the forced one) fits: 40 x 23 for AUTO.
struct WindowNeed {
    int cols;
    int rows;
};
WindowNeed layout_need(LayoutChoice forced);

// The cells of one picture in a plan's layout, rows of stride cells.
struct LayoutCells {
    const Cell* cells;
    int stride;
};

// Builds the plan's cells from frame (80 x 50 pixels) and cells (the same
// frame converted one pixel per cell, 80 x 50): 1x1 is cells itself, 2x1
// doubles each cell sideways, 1x2 and 2x2 convert the frame's pairs or
// blocks through converter. out: LAYOUT_MAX_CELLS cells, used by all but 1x1.
LayoutCells layout_cells(const LayoutPlan& plan, const Pixel* frame, const Cell* cells,
                         TextConverter& converter, Cell* out);

// The colours each of the plan's cells stands for (6-bit, per quarter cell),
// w x h with cells_w per row: a pixel fills every quarter of its cell (1x1,
// both cells of its pair in 2x1), a pixel pair its halves (1x2), a 2 x 2
// block one quarter each (2x2). out: LAYOUT_MAX_CELLS entries.
void layout_targets(const LayoutPlan& plan, const Pixel* frame, CellTarget* out);
