// Presenter: the layout chosen for a table of windows and cell shapes (and
// forced ones), and the cells each layout shows, against the converters'
// formulas on a frame whose every row and column differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numeric.h"
#include "shell/presenter.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

namespace {

using L = LayoutChoice;

struct ChoiceCase {
    const char* name;
    int cols, rows, cell_w, cell_h;
    LayoutChoice forced;
    bool fits;
    LayoutChoice layout;
    int w, h, left, top, cut;
};

}  // namespace

TEST(Presenter, ChoosesTheLayoutForWindowAndCells)
{
    const ChoiceCase cases[] = {
        // Unknown cells count as twice as tall as wide: pairs of pixels per cell are square.
        {"80x50, unknown cells", 80, 50, 0, 0, L::AUTO, true, L::L1X2, 80, 25, 0, 12, 0},
        {"80x24, unknown cells: one pixel row cut at each end", 80, 24, 0, 0, L::AUTO, true, L::L1X2, 80, 24, 0, 0, 1},
        {"80x25, unknown cells", 80, 25, 0, 0, L::AUTO, true, L::L1X2, 80, 25, 0, 0, 0},
        {"170x52, unknown cells: double width", 170, 52, 0, 0, L::AUTO, true, L::L2X1, 160, 50, 5, 1, 0},
        {"only the width known", 170, 52, 8, 0, L::AUTO, true, L::L2X1, 160, 50, 5, 1, 0},
        {"170x52, 8x16", 170, 52, 8, 16, L::AUTO, true, L::L2X1, 160, 50, 5, 1, 0},
        {"200x60, 8x16", 200, 60, 8, 16, L::AUTO, true, L::L2X1, 160, 50, 20, 5, 0},
        {"80x50, 8x16: 160 columns do not fit", 80, 50, 8, 16, L::AUTO, true, L::L1X2, 80, 25, 0, 12, 0},
        {"80x50, 6x13", 80, 50, 6, 13, L::AUTO, true, L::L1X2, 80, 25, 0, 12, 0},
        {"170x52, 6x13", 170, 52, 6, 13, L::AUTO, true, L::L2X1, 160, 50, 5, 1, 0},
        {"80x50, 7x13", 80, 50, 7, 13, L::AUTO, true, L::L1X2, 80, 25, 0, 12, 0},
        {"170x52, 7x13", 170, 52, 7, 13, L::AUTO, true, L::L2X1, 160, 50, 5, 1, 0},
        {"80x50, square cells", 80, 50, 8, 8, L::AUTO, true, L::L1X1, 80, 50, 0, 0, 0},
        {"200x60, square cells: one pixel per cell", 200, 60, 10, 10, L::AUTO, true, L::L1X1, 80, 50, 60, 5, 0},
        {"80x24, square cells: 2x2 blocks", 80, 24, 8, 8, L::AUTO, true, L::L2X2, 40, 24, 20, 0, 1},
        {"83x53, square cells: odd margins", 83, 53, 8, 8, L::AUTO, true, L::L1X1, 80, 50, 1, 1, 0},
        // 1.35 is square enough, 1.5 is not (its pairs are 1.33).
        {"cells 20x27, 1.35: one pixel per cell", 160, 50, 20, 27, L::AUTO, true, L::L1X1, 80, 50, 40, 0, 0},
        {"cells 20x30, 1.5: double width", 160, 50, 20, 30, L::AUTO, true, L::L2X1, 160, 50, 0, 0, 0},
        // None within 1.35: the closest to square, then the largest.
        {"cells 3x10, 80x50: closest", 80, 50, 3, 10, L::AUTO, true, L::L1X2, 80, 25, 0, 12, 0},
        {"cells 3x10, 170x52: closest, then largest", 170, 52, 3, 10, L::AUTO, true, L::L2X1, 160, 50, 5, 1, 0},
        {"cells 10x14, 80x24: 2x2 (1.4) over 1x2 (1.43)", 80, 24, 10, 14, L::AUTO, true, L::L2X2, 40, 24, 20, 0, 1},
        {"cells 10x15, 80x24: 1x2 (1.33) over 2x2 (1.5)", 80, 24, 10, 15, L::AUTO, true, L::L1X2, 80, 24, 0, 0, 1},
        {"40x24: only 2x2 fits", 40, 24, 0, 0, L::AUTO, true, L::L2X2, 40, 24, 0, 0, 1},
        {"79x30: only 2x2 fits", 79, 30, 0, 0, L::AUTO, true, L::L2X2, 40, 25, 19, 2, 0},
        {"tiny window", 30, 12, 0, 0, L::AUTO, false, L::AUTO, 0, 0, 0, 0, 0},
        {"39 columns", 39, 30, 8, 8, L::AUTO, false, L::AUTO, 0, 0, 0, 0, 0},
        // Two rows short: two pixel rows cut at each end (a tmux pane under its status line).
        {"80x23, unknown cells: two pixel rows cut at each end", 80, 23, 0, 0, L::AUTO, true, L::L1X2, 80, 23, 0, 0, 2},
        {"72x23, square cells: 2x2, two rows cut", 72, 23, 8, 8, L::AUTO, true, L::L2X2, 40, 23, 16, 0, 2},
        {"22 rows", 80, 22, 0, 0, L::AUTO, false, L::AUTO, 0, 0, 0, 0, 0},
        // Forced layouts: used when they fit, whatever the cells.
        {"forced 1x1, unknown cells", 80, 50, 0, 0, L::L1X1, true, L::L1X1, 80, 50, 0, 0, 0},
        {"forced 1x1, 49 rows", 80, 49, 0, 0, L::L1X1, false, L::L1X1, 80, 50, 0, 0, 0},
        {"forced 2x1, too narrow", 80, 50, 0, 0, L::L2X1, false, L::L2X1, 160, 50, 0, 0, 0},
        {"forced 2x1, square cells", 170, 52, 8, 8, L::L2X1, true, L::L2X1, 160, 50, 5, 1, 0},
        {"forced 2x2, large window", 200, 60, 8, 16, L::L2X2, true, L::L2X2, 40, 25, 80, 17, 0},
        {"forced 1x2, 24 rows", 80, 24, 8, 8, L::L1X2, true, L::L1X2, 80, 24, 0, 0, 1},
        {"forced 1x2, 23 rows", 80, 23, 0, 0, L::L1X2, true, L::L1X2, 80, 23, 0, 0, 2},
        {"forced 1x2, 22 rows", 80, 22, 0, 0, L::L1X2, false, L::L1X2, 80, 25, 0, 0, 0},
        {"forced 1x1, 48 rows: no cut for one pixel per cell", 80, 48, 8, 8, L::L1X1, false, L::L1X1, 80, 50, 0, 0, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutPlan plan = choose_layout(c.cols, c.rows, c.cell_w, c.cell_h, c.forced);
        ASSERT_EQ(plan.fits, c.fits);
        if (!c.fits) {
            continue;
        }
        EXPECT_EQ(layout_name(plan.layout), std::string(layout_name(c.layout)));
        EXPECT_EQ(plan.cells_w, c.w);
        EXPECT_EQ(plan.cells_h, c.h);
        EXPECT_EQ(plan.left, c.left);
        EXPECT_EQ(plan.top, c.top);
        EXPECT_EQ(plan.cut_rows, c.cut);
        EXPECT_LE(plan.left + plan.cells_w, c.cols);
        EXPECT_LE(plan.top + plan.cells_h, c.rows);
    }
}

TEST(Presenter, NoticeSaysWhatIsMissing)
{
    const struct {
        const char* name;
        LayoutChoice forced;
        int cols, rows;
        const char* text;
    } cases[] = {
        {"rows only (qterminal's 72x22)", L::AUTO, 72, 22, "tavrin needs 23 rows, has 22"},
        {"columns only", L::AUTO, 39, 60, "tavrin needs 40 columns, has 39"},
        {"both", L::AUTO, 30, 12, "tavrin needs 40x23, has 30x12"},
        {"2x1 too narrow", L::L2X1, 100, 60, "tavrin needs 160 columns for --layout 2x1, has 100"},
        {"1x1 one row short", L::L1X1, 80, 49, "tavrin needs 50 rows for --layout 1x1, has 49"},
        {"1x2 both", L::L1X2, 79, 22, "tavrin needs 80x23 for --layout 1x2, has 79x22"},
        {"2x2 rows", L::L2X2, 40, 20, "tavrin needs 23 rows for --layout 2x2, has 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(choose_layout(c.cols, c.rows, 0, 0, c.forced).fits);
        EXPECT_STREQ(layout_notice(c.forced, c.cols, c.rows).text, c.text);
    }
    // The size a notice names is the smallest that shows a picture.
    const WindowNeed need = layout_need(L::AUTO);
    EXPECT_TRUE(choose_layout(need.cols, need.rows, 0, 0, L::AUTO).fits);
    EXPECT_FALSE(choose_layout(need.cols - 1, need.rows, 0, 0, L::AUTO).fits);
    EXPECT_FALSE(choose_layout(need.cols, need.rows - 1, 0, 0, L::AUTO).fits);
}

namespace {

// One converter of each kind, its table built on first use and kept for the
// whole run (building takes a while).
template <typename Converter>
Converter& built_converter()
{
    static Converter* conv = [] {
        auto* c = new Converter;
        c->build_table(0xFFFF);
        return c;
    }();
    return *conv;
}

ShadeConverter& shade() { return built_converter<ShadeConverter>(); }
GlyphConverter& glyph() { return built_converter<GlyphConverter>(); }

// Every row and every column its own colour, so a pair taken a row off, a
// flipped pair or a doubled column all show.
std::vector<Pixel> ramp_frame()
{
    std::vector<Pixel> frame(FRAME_SIZE);
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            frame[static_cast<size_t>(y * FRAME_W + x)] = make_pixel(y * 5, (x * 3 + y * 7) & 255, x * 3);
        }
    }
    return frame;
}

LayoutPlan plan_of(LayoutChoice layout, int rows)
{
    LayoutPlan plan = choose_layout(200, rows, 0, 0, layout);
    EXPECT_TRUE(plan.fits);
    return plan;
}

}  // namespace

TEST(Presenter, LayoutCellsFollowTheirFormulas)
{
    const std::vector<Pixel> frame = ramp_frame();
    std::vector<Cell> cells(FRAME_SIZE);
    shade().convert(frame.data(), ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells.data());
    static Cell out[LAYOUT_MAX_CELLS];

    {
        SCOPED_TRACE("1x1: the converted cells themselves");
        LayoutCells shown = layout_cells(plan_of(L::L1X1, 60), frame.data(), cells.data(), shade(), out);
        EXPECT_EQ(shown.cells, cells.data());
        EXPECT_EQ(shown.stride, FRAME_W);
    }
    {
        SCOPED_TRACE("2x1: each cell twice side by side");
        LayoutCells shown = layout_cells(plan_of(L::L2X1, 60), frame.data(), cells.data(), shade(), out);
        ASSERT_EQ(shown.stride, LAYOUT_MAX_W);
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < 2 * FRAME_W; ++x) {
                ASSERT_EQ(shown.cells[y * shown.stride + x], cells[static_cast<size_t>(y * FRAME_W + x / 2)])
                    << x << "," << y;
            }
        }
    }
    struct BlockCase {
        const char* name;
        LayoutChoice layout;
        int rows;         // window rows
        int block_w;      // pixels per cell
        int first_row;    // picture row of the first cell row
    } blocks[] = {
        {"1x2: vertical pairs", L::L1X2, 60, 1, 0},
        {"1x2 in 24 rows: pairs from row 1, rows 0 and 49 cut", L::L1X2, 24, 1, 1},
        {"2x2: blocks", L::L2X2, 60, 2, 0},
        {"2x2 in 24 rows: blocks from row 1", L::L2X2, 24, 2, 1},
        {"1x2 in 23 rows: pairs from row 2, rows 0-1 and 48-49 cut", L::L1X2, 23, 1, 2},
        {"2x2 in 23 rows: blocks from row 2", L::L2X2, 23, 2, 2},
    };
    for (const BlockCase& c : blocks) {
        SCOPED_TRACE(c.name);
        LayoutPlan plan = plan_of(c.layout, c.rows);
        std::fill(std::begin(out), std::end(out), Cell{0xBEEF});
        LayoutCells shown = layout_cells(plan, frame.data(), cells.data(), shade(), out);
        for (int y = 0; y < plan.cells_h; ++y) {
            for (int x = 0; x < plan.cells_w; ++x) {
                // The pixels behind the cell, row-major; a pair counts as a
                // 1 x 2 block, so its cell is the pair chooser's.
                const int px = x * c.block_w, py = c.first_row + 2 * y;
                const auto at = [&frame](int fx, int fy) { return frame[static_cast<size_t>(fy * FRAME_W + fx)]; };
                if (c.block_w == 1) {
                    ASSERT_EQ(shown.cells[y * shown.stride + x], shade().cell_for_pair(at(px, py), at(px, py + 1)))
                        << x << "," << y;
                } else {
                    const Pixel q[4] = {at(px, py), at(px + 1, py), at(px, py + 1), at(px + 1, py + 1)};
                    ASSERT_EQ(shown.cells[y * shown.stride + x], shade().cell_for_block(q)) << x << "," << y;
                }
            }
        }
    }
}

// In ascii mode the pair's upper pixel fills the cell's upper quarters.
TEST(Presenter, AsciiPairsGoThroughTheGlyphConverter)
{
    std::vector<Pixel> frame(FRAME_SIZE, make_pixel(0, 0, 0));
    for (int x = 0; x < FRAME_W; ++x) {
        frame[static_cast<size_t>(1 * FRAME_W + x)] = make_pixel(0, 0xf0, 0);  // row 1 bright
    }
    std::vector<Cell> cells(FRAME_SIZE);
    static Cell out[LAYOUT_MAX_CELLS];
    LayoutCells whole = layout_cells(plan_of(L::L1X2, 60), frame.data(), cells.data(), glyph(), out);
    EXPECT_EQ(whole.cells[0], 0x0700 + 103);  // rows 0 (dark) over 1 (bright): small g
    LayoutCells cut = layout_cells(plan_of(L::L1X2, 24), frame.data(), cells.data(), glyph(), out);
    EXPECT_EQ(cut.cells[0], 0x0700 + 57);  // rows 1 (bright) over 2 (dark): digit nine
}
