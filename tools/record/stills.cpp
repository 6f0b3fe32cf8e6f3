// Stills: the layout's cells come from the presenter through the live
// encoder (what a terminal shows), drawn cell by cell.
#include "record/stills.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/globals.h"
#include "platform/terminal/ansi_encoder.h"
#include "png/png_writer.h"
#include "record/cast_writer.h"
#include "record/cell_image.h"
#include "record/output_file.h"
#include "shell/presenter.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

// Chooses the frames to keep as stills, and draws and writes each one as a PNG. The picker walks
// its sorted positions once, so one frame that passes several of them gives a single still: with
// 1:0 and 1:4 waiting, 1:5 takes both. For stills as sent, still_screen_follow carries one encoder
// screen from frame to frame and write_still draws from it, so the two must be given the same
// layout. Other stills are drawn afresh from the current frame.
bool StillPicker::take(MusicPosition p)
{
    bool hit = false;
    while (next < at->size()) {
        MusicPosition w = (*at)[next];
        if (p.order > w.order || (p.order == w.order && p.row >= w.row)) {
            hit = true;
            ++next;
        } else {
            break;
        }
    }
    return hit;
}

static AnsiScreen g_still_screen;
static char g_still_bytes[ANSI_FRAME_MAX_BYTES];
static LayoutPlan g_still_plan;

void still_screen_follow(const RecordOptions& options)
{
    static Cell layout_out[LAYOUT_MAX_CELLS];
    // The unset colours pointer marks the first call; the colours and layout chosen then hold for
    // the rest of the run.
    if (g_still_screen.colours == nullptr) {
        g_still_screen.colours = &cast_colours(options.colour);
        // A window of the layout's own size: the picture fills it from the top left.
        g_still_plan = choose_layout(LAYOUT_MAX_W, LAYOUT_MAX_H, 0, 0, options.layout);
        g_still_plan.left = 0;
        g_still_plan.top = 0;
    }
    TextConverter& converter = g_color_mode ? static_cast<TextConverter&>(g_shade_converter)
                                            : static_cast<TextConverter&>(g_glyph_converter);
    static CellTarget targets[LAYOUT_MAX_CELLS];
    LayoutCells shown = layout_cells(g_still_plan, g_frame, g_cells, converter, layout_out);
    if (g_color_mode) {
        layout_targets(g_still_plan, g_frame, targets);
    }
    // The encoded bytes go unused: the call is made for what it leaves in g_still_screen, which
    // write_still reads.
    ansi_encode_frame(&g_still_screen, shown.cells, g_still_plan.cells_w, g_still_plan.cells_h, shown.stride, 0, 0,
                      g_still_bytes, g_color_mode ? targets : nullptr);
}

bool prepare_stills_folder(const std::string& dir, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    // Goes out of scope on return, which removes the temporary; a frame.png already there is not
    // touched.
    OutputFile probe;  // removed again at once
    return probe.create(dir + "/frame.png", error);
}

bool write_still(const RecordOptions& options, uint64_t frame, MusicPosition position,
                 std::vector<uint8_t>& picture, std::string* error)
{
    char name[64];
    // Starts with the slash that joins it to png_dir. The zero padding keeps names in frame order
    // up to 99999: frame 120 at 3:7 gives /frame_00120_03_007.png.
    std::snprintf(name, sizeof(name), "/frame_%05llu_%02d_%03d.png", static_cast<unsigned long long>(frame),
                  position.order, position.row);
    int w = 0;
    int h = 0;
    // Pixels take precedence: as_sent and the cell size are not looked at in this branch.
    if (options.pixels) {
        constexpr int SCALE = 8;
        draw_pixels(g_frame, SCALE, picture);
        w = FRAME_W * SCALE;
        h = FRAME_H * SCALE;
    } else {
        // The whole picture, as a window of the layout's own size shows it.
        static Cell layout_out[LAYOUT_MAX_CELLS];
        LayoutPlan plan = choose_layout(LAYOUT_MAX_W, LAYOUT_MAX_H, 0, 0, options.layout);
        if (options.as_sent) {
            draw_cell_block(g_still_screen.shown, plan.cells_w, plan.cells_h, plan.cells_w, options.cell_w,
                            options.cell_h, picture);
        } else {
            TextConverter& converter = g_color_mode ? static_cast<TextConverter&>(g_shade_converter)
                                                    : static_cast<TextConverter&>(g_glyph_converter);
            LayoutCells shown = layout_cells(plan, g_frame, g_cells, converter, layout_out);
            draw_cell_block(shown.cells, plan.cells_w, plan.cells_h, shown.stride, options.cell_w, options.cell_h,
                            picture);
        }
        w = plan.cells_w * options.cell_w;
        h = plan.cells_h * options.cell_h;
    }
    OutputFile out;
    if (!out.create(options.png_dir + name, error)) {
        return false;
    }
    // Cleared so that an errno left by an earlier call is not given as the reason; if it is still
    // 0 after a failure, the message carries no reason.
    errno = 0;
    // The writer opens the temporary by name. On failure, out's destructor removes it, so no
    // partial still appears under the final name.
    if (!write_png_rgb(out.write_path(), w, h, picture.data())) {
        *error = "cannot write " + out.path() + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    // Many small files: flushed and closed, not each fsynced.
    return out.commit(false, error);
}
