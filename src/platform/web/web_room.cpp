// The web room's exports over the frame driver, the layouts and the font.
// Owns g_web_* (the page's time and music for the frame being made, the
// running checksum, the layout cells and the RGBA image); the frame driver
// reads them through g_platform.
#include "platform/web/web_room.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "core/asset_path.h"
#include "core/checksum.h"
#include "core/globals.h"
#include "core/load_errors.h"
#include "shell/data_lookup.h"
#include "shell/frame_driver.h"
#include "shell/loading.h"
#include "textmode/font_8x12.h"
#include "textmode/glyph_converter.h"
#include "textmode/layout.h"
#include "textmode/shade_converter.h"

static uint32_t g_web_now_ms = 0;
static HeardMusic g_web_heard = {0, 0, 0};
static uint64_t g_web_show_checksum = FNV1A64_SEED;
static uint64_t g_web_frame_checksum = 0;
static Cell g_web_layout_cells[LAYOUT_MAX_CELLS];
// The largest image: 2x1, 160 x 50 cells of 8 x 12 pixels, RGBA.
constexpr int IMAGE_MAX_W = LAYOUT_MAX_W * FONT_GLYPH_W;
constexpr int IMAGE_MAX_H = LAYOUT_MAX_H * FONT_GLYPH_H;
static uint32_t g_web_image[IMAGE_MAX_W * IMAGE_MAX_H];  // RGBA bytes in memory order: R, G, B, A
static int g_web_image_w = 0;
static int g_web_image_h = 0;
// The console colours as RGBA words (6-bit levels 0, 21, 42, 63 as 0, 85, 170, 255).
static uint32_t g_web_colours[16];
// Ink masks: bit x of [code][y] is glyph pixel (x, y); half blocks are exact halves.
static uint8_t g_web_ink[256][FONT_GLYPH_H];

static uint32_t web_now_ms() { return g_web_now_ms; }
static HeardMusic web_heard() { return g_web_heard; }
static void web_present() {}

static void build_drawing_tables()
{
    static const uint8_t LEVEL[4] = {0, 85, 170, 255};
    for (int i = 0; i < 16; ++i) {
        // Dark grey (entry 8) is kept out of the converters' search by a huge value; it is 21.
        int r = i == 8 ? 21 : CONSOLE_PALETTE[i][0];
        int g = i == 8 ? 21 : CONSOLE_PALETTE[i][1];
        int b = i == 8 ? 21 : CONSOLE_PALETTE[i][2];
        g_web_colours[i] = LEVEL[r / 21] | LEVEL[g / 21] << 8 | LEVEL[b / 21] << 16 | 0xFF000000u;
    }
    for (int code = 0; code < 256; ++code) {
        for (int y = 0; y < FONT_GLYPH_H; ++y) {
            uint8_t bits = FONT_8X12[code][y];
            // Terminals draw the half blocks as exact halves of the cell, not from a font.
            switch (code) {
            case CHAR_LOWER_HALF: bits = y >= FONT_GLYPH_H / 2 ? 0xFF : 0x00; break;
            case CHAR_LEFT_HALF: bits = 0x0F; break;
            case CHAR_RIGHT_HALF: bits = 0xF0; break;
            case CHAR_UPPER_HALF: bits = y < FONT_GLYPH_H / 2 ? 0xFF : 0x00; break;
            default: break;
            }
            g_web_ink[code][y] = bits;
        }
    }
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int tavrin_load(int ascii)
{
    g_color_mode = ascii == 0;
    const bool data_found = select_data_dir();
    load_all();
    std::printf("\n");
    if (!data_found) {
        std::fprintf(stderr, "tavrin: no data folder in the page's files\n");
        return 1;
    }
    const std::vector<std::string> errors = asset_error_summary();
    for (const std::string& line : errors) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    build_drawing_tables();
    g_platform = {web_now_ms, web_heard, web_present};
    reset_frame_clock();
    g_web_show_checksum = FNV1A64_SEED;
    return static_cast<int>(errors.size());
}

EMSCRIPTEN_KEEPALIVE void tavrin_set_ascii(int ascii) { g_color_mode = ascii == 0; }

EMSCRIPTEN_KEEPALIVE int tavrin_frame(uint32_t now_ms, int32_t order, int32_t row, int32_t syncs)
{
    g_web_now_ms = now_ms;
    g_web_heard = {order, row, syncs};
    if (run_frame()) {
        return 1;
    }
    g_web_show_checksum = fnv1a64(g_cells, sizeof(g_cells), g_web_show_checksum);
    g_web_frame_checksum = fnv1a64(g_frame, FRAME_SIZE * sizeof(Pixel));
    return 0;
}

// One cell: 12 rows of 8 pixels, ink in fg, the rest in bg.
static void draw_cell(uint32_t* out, int stride, Cell c)
{
    const uint8_t* ink = g_web_ink[c & 0xFF];
    const uint32_t fg = g_web_colours[(c >> 8) & 15];
    const uint32_t bg = g_web_colours[(c >> 12) & 15];
    for (int y = 0; y < FONT_GLYPH_H; ++y) {
        const uint8_t bits = ink[y];
        uint32_t* p = out + y * stride;
        for (int x = 0; x < FONT_GLYPH_W; ++x) {
            p[x] = (bits >> x) & 1 ? fg : bg;
        }
    }
}

EMSCRIPTEN_KEEPALIVE const uint8_t* tavrin_draw(int layout)
{
    static const LayoutChoice CHOICES[] = {LayoutChoice::AUTO, LayoutChoice::L1X1, LayoutChoice::L2X1,
                                           LayoutChoice::L1X2, LayoutChoice::L2X2};
    const LayoutChoice choice = CHOICES[layout >= 0 && layout <= 4 ? layout : 0];
    // The page scales the image to its window, so every layout fits; AUTO
    // takes the one whose pixels come out squarest in 8 x 12 cells.
    const LayoutPlan plan = choose_layout(LAYOUT_MAX_W, LAYOUT_MAX_H, FONT_GLYPH_W, FONT_GLYPH_H, choice);
    TextConverter& converter = g_color_mode ? static_cast<TextConverter&>(g_shade_converter)
                                            : static_cast<TextConverter&>(g_glyph_converter);
    const LayoutCells shown = layout_cells(plan, g_frame, g_cells, converter, g_web_layout_cells);
    g_web_image_w = plan.cells_w * FONT_GLYPH_W;
    g_web_image_h = plan.cells_h * FONT_GLYPH_H;
    for (int y = 0; y < plan.cells_h; ++y) {
        for (int x = 0; x < plan.cells_w; ++x) {
            draw_cell(g_web_image + y * FONT_GLYPH_H * g_web_image_w + x * FONT_GLYPH_W, g_web_image_w,
                      shown.cells[y * shown.stride + x]);
        }
    }
    return reinterpret_cast<const uint8_t*>(g_web_image);
}

EMSCRIPTEN_KEEPALIVE int tavrin_image_w() { return g_web_image_w; }
EMSCRIPTEN_KEEPALIVE int tavrin_image_h() { return g_web_image_h; }
EMSCRIPTEN_KEEPALIVE uint32_t tavrin_show_checksum_lo() { return static_cast<uint32_t>(g_web_show_checksum); }
EMSCRIPTEN_KEEPALIVE uint32_t tavrin_show_checksum_hi() { return static_cast<uint32_t>(g_web_show_checksum >> 32); }
EMSCRIPTEN_KEEPALIVE uint32_t tavrin_frame_checksum_lo() { return static_cast<uint32_t>(g_web_frame_checksum); }
EMSCRIPTEN_KEEPALIVE uint32_t tavrin_frame_checksum_hi() { return static_cast<uint32_t>(g_web_frame_checksum >> 32); }

EMSCRIPTEN_KEEPALIVE int tavrin_frame_nonblack()
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        if ((g_frame[i] & 0xFFFFFF) != 0) {
            return 1;
        }
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int tavrin_cells_printable()
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        const int c = g_cells[i] & 0xFF;
        if (c < 32 || c > 126) {
            return 0;
        }
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE int tavrin_schedule_count() { return SCHEDULE_COUNT; }

EMSCRIPTEN_KEEPALIVE int tavrin_schedule_holds(int i, int32_t order, int32_t row)
{
    return i >= 0 && i < SCHEDULE_COUNT && schedule_row_contains(SCHEDULE[i], order, row) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* tavrin_schedule_name(int i)
{
    return i >= 0 && i < SCHEDULE_COUNT ? SCHEDULE[i].name : "";
}
}
