// Layout choice and the cells and colours of each layout. Squareness is
// compared in integers (cross products).
#include "textmode/layout.h"

#include <cstdint>

namespace {

struct LayoutShape {
    LayoutChoice layout;
    int cells_w;     // cells of the whole picture
    int cells_h;
    int pixel_w2;    // one picture pixel on screen, in half cell widths
    int pixel_h2;    // and in half cell heights
    bool may_cut;    // a 25-row picture: also fits a window one or two rows shorter
};

// Rows a 25-row picture may lose: each costs a pixel row at the top and one at the bottom.
constexpr int MAX_CUT_ROWS = 2;

// Largest picture first.
constexpr LayoutShape SHAPES[] = {
    {LayoutChoice::L2X1, 2 * FRAME_W, FRAME_H, 4, 2, false},
    {LayoutChoice::L1X1, FRAME_W, FRAME_H, 2, 2, false},
    {LayoutChoice::L1X2, FRAME_W, FRAME_H / 2, 2, 1, true},
    {LayoutChoice::L2X2, FRAME_W / 2, FRAME_H / 2, 1, 1, true},
};

// How far from square a picture pixel is: longer side over shorter side, as a fraction.
struct Squareness {
    int64_t longer;
    int64_t shorter;
};

Squareness squareness(const LayoutShape& s, int cell_w, int cell_h)
{
    int64_t w = static_cast<int64_t>(cell_w) * s.pixel_w2;
    int64_t h = static_cast<int64_t>(cell_h) * s.pixel_h2;
    return w > h ? Squareness{w, h} : Squareness{h, w};
}

bool square_enough(Squareness q)
{
    return q.longer * SQUARE_ENOUGH_DEN <= q.shorter * SQUARE_ENOUGH_NUM;
}

// a nearer to square than b.
bool squarer(Squareness a, Squareness b)
{
    return a.longer * b.shorter < b.longer * a.shorter;
}

LayoutPlan plan_for(const LayoutShape& s, int cols, int rows)
{
    LayoutPlan plan{};
    plan.layout = s.layout;
    plan.cells_w = s.cells_w;
    plan.cells_h = s.cells_h;
    bool cut = s.may_cut && rows < s.cells_h && rows >= s.cells_h - MAX_CUT_ROWS;
    plan.fits = cols >= s.cells_w && (rows >= s.cells_h || cut);
    if (!plan.fits) {
        return plan;
    }
    if (cut) {
        plan.cells_h = rows;
        plan.cut_rows = s.cells_h - rows;
    }
    plan.left = (cols - plan.cells_w) / 2;
    plan.top = (rows - plan.cells_h) / 2;
    return plan;
}

const LayoutShape* shape_of(LayoutChoice layout)
{
    for (const LayoutShape& s : SHAPES) {
        if (s.layout == layout) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

LayoutPlan choose_layout(int window_cols, int window_rows, int cell_w_px, int cell_h_px,
                         LayoutChoice forced)
{
    if (cell_w_px <= 0 || cell_h_px <= 0) {
        cell_w_px = 1;  // unknown: cells twice as tall as wide
        cell_h_px = 2;
    }
    if (const LayoutShape* s = shape_of(forced)) {
        return plan_for(*s, window_cols, window_rows);
    }
    // SHAPES runs from the largest picture down, so the first of equals is the largest.
    const LayoutShape* best = nullptr;
    const LayoutShape* squarest = nullptr;
    for (const LayoutShape& s : SHAPES) {
        if (!plan_for(s, window_cols, window_rows).fits) {
            continue;
        }
        Squareness q = squareness(s, cell_w_px, cell_h_px);
        if (best == nullptr && square_enough(q)) {
            best = &s;
        }
        if (squarest == nullptr || squarer(q, squareness(*squarest, cell_w_px, cell_h_px))) {
            squarest = &s;
        }
    }
    if (best == nullptr) {
        best = squarest;
    }
    if (best == nullptr) {
        LayoutPlan none{};
        none.fits = false;
        none.layout = LayoutChoice::AUTO;
        return none;
    }
    return plan_for(*best, window_cols, window_rows);
}

WindowNeed layout_need(LayoutChoice forced)
{
    WindowNeed need = {0, 0};
    for (const LayoutShape& s : SHAPES) {
        if (forced != LayoutChoice::AUTO && s.layout != forced) {
            continue;
        }
        const WindowNeed own = {s.cells_w, s.cells_h - (s.may_cut ? MAX_CUT_ROWS : 0)};
        // Every layout is at least as wide as the narrowest and as tall as the shortest.
        if (need.cols == 0 || own.cols < need.cols) {
            need.cols = own.cols;
        }
        if (need.rows == 0 || own.rows < need.rows) {
            need.rows = own.rows;
        }
    }
    return need;
}

LayoutCells layout_cells(const LayoutPlan& plan, const Pixel* frame, const Cell* cells,
                         TextConverter& converter, Cell* out)
{
    // The pixel rows behind the cells shown: all 50, 1..48 in a 24-row window, 2..47 in 23 rows.
    const ScreenRect rows = {0, plan.cut_rows, FRAME_W, FRAME_H - plan.cut_rows};
    switch (plan.layout) {
    case LayoutChoice::L2X1:
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                Cell c = cells[y * FRAME_W + x];
                out[y * LAYOUT_MAX_W + 2 * x] = c;
                out[y * LAYOUT_MAX_W + 2 * x + 1] = c;
            }
        }
        return {out, LAYOUT_MAX_W};
    case LayoutChoice::L1X2:
        converter.convert_1x2(frame, rows, FRAME_W, 0, 0, out);
        return {out, FRAME_W};  // the converters write rows of 80 cells
    case LayoutChoice::L2X2:
        converter.convert_2x2_shaped(frame, rows, FRAME_W, 0, 0, out);
        return {out, FRAME_W};
    case LayoutChoice::L1X1:
    case LayoutChoice::AUTO:
        break;
    }
    return {cells, FRAME_W};
}

// 8-bit channels to 6-bit levels packed r | g << 8 | b << 16, as the colour table reads them.
static int32_t level6(Pixel p)
{
    return static_cast<int32_t>(((p >> 2) & 0x3F) | ((p >> 10) & 0x3F) << 8 | ((p >> 18) & 0x3F) << 16);
}

void layout_targets(const LayoutPlan& plan, const Pixel* frame, CellTarget* out)
{
    const Pixel* first = frame + plan.cut_rows * FRAME_W;
    for (int y = 0; y < plan.cells_h; ++y) {
        CellTarget* row = out + y * plan.cells_w;
        for (int x = 0; x < plan.cells_w; ++x) {
            const Pixel* p = nullptr;
            switch (plan.layout) {
            case LayoutChoice::L2X1:
                p = frame + y * FRAME_W + x / 2;
                row[x] = {{level6(*p), level6(*p), level6(*p), level6(*p)}};
                break;
            case LayoutChoice::L1X2:
                p = first + 2 * y * FRAME_W + x;
                row[x] = {{level6(p[0]), level6(p[0]), level6(p[FRAME_W]), level6(p[FRAME_W])}};
                break;
            case LayoutChoice::L2X2:
                p = first + 2 * y * FRAME_W + 2 * x;
                row[x] = {{level6(p[0]), level6(p[1]), level6(p[FRAME_W]), level6(p[FRAME_W + 1])}};
                break;
            case LayoutChoice::L1X1:
            case LayoutChoice::AUTO:
                p = frame + y * FRAME_W + x;
                row[x] = {{level6(*p), level6(*p), level6(*p), level6(*p)}};
                break;
            }
        }
    }
}
