// The live show's presenter: the layout for the window, conversion, and the
// cells handed to the platform, which only places a block of cells.
#include "shell/presenter.h"

#include <cstdio>

#include "core/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

// The final branch takes a window too small both ways and also one that is short in neither, so a
// notice always carries some text.
NoticeText layout_notice(LayoutChoice forced, int cols, int rows)
{
    const WindowNeed need = layout_need(forced);
    // Stays empty for AUTO; otherwise it brings its own leading space, so the formats below put %s
    // right after the size.
    char layout[32] = "";
    if (forced != LayoutChoice::AUTO) {
        std::snprintf(layout, sizeof layout, " for --layout %s", layout_name(forced));
    }
    NoticeText notice;
    // A window of exactly the needed size is not short: needing 23 rows, 23 pass and 22 do not.
    const bool narrow = cols < need.cols;
    const bool short_ = rows < need.rows;
    if (narrow && !short_) {
        std::snprintf(notice.text, sizeof notice.text, "tavrin needs %d columns%s, has %d", need.cols,
                      layout, cols);
    } else if (short_ && !narrow) {
        std::snprintf(notice.text, sizeof notice.text, "tavrin needs %d rows%s, has %d", need.rows,
                      layout, rows);
    } else {
        std::snprintf(notice.text, sizeof notice.text, "tavrin needs %dx%d%s, has %dx%d", need.cols,
                      need.rows, layout, cols, rows);
    }
    return notice;
}

// Null until presenter_start, and present_frame uses it unchecked, so presenter_start must run
// before the first frame.
static const ShowRoom* g_room = nullptr;
static LayoutChoice g_forced_layout = LayoutChoice::AUTO;
static LayoutPlan g_plan = {};
static NoticeText g_notice = {};
static bool g_planned = false;
static Cell g_layout_cells[LAYOUT_MAX_CELLS];
static CellTarget g_layout_targets[LAYOUT_MAX_CELLS];

void presenter_start(LayoutChoice forced, const ShowRoom& room)
{
    g_room = &room;
    g_forced_layout = forced;
    // Makes the next present_frame plan again with the new choice, even if geometry returns false.
    g_planned = false;
}

void present_frame()
{
    ConsoleGeometry window;
    // geometry must stay on the left of ||: it fills window, which the body reads, and with
    // !g_planned first the opening frame would skip the call.
    if (g_room->geometry(&window) || !g_planned) {
        g_planned = true;
        g_plan = choose_layout(window.cols, window.rows, window.cell_w_px, window.cell_h_px,
                               g_forced_layout);
        if (!g_plan.fits) {
            // Formatted only when the plan changes; later frames send the stored text again.
            g_notice = layout_notice(g_forced_layout, window.cols, window.rows);
        }
    }
    if (!g_plan.fits) {
        g_room->notice(g_notice.text);
        return;
    }
    if (!g_room->ready()) {
        return;  // the terminal is behind: this frame is skipped, the show's clock runs on
    }
    // The casts give both converters their shared base type, which ?: needs here.
    TextConverter& converter = g_color_mode ? static_cast<TextConverter&>(g_shade_converter)
                                            : static_cast<TextConverter&>(g_glyph_converter);
    LayoutCells shown = layout_cells(g_plan, g_frame, g_cells, converter, g_layout_cells);
    const CellTarget* targets = nullptr;
    if (g_color_mode) {  // the grey glyphs have no looks: every changed cell is sent
        layout_targets(g_plan, g_frame, g_layout_targets);
        targets = g_layout_targets;
    }
    g_room->present(shown.cells, g_plan.cells_w, g_plan.cells_h, shown.stride, g_plan.left, g_plan.top, targets);
}
