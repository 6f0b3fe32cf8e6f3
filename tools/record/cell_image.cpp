// Cell and pixel pictures for the recorder.
#include "record/cell_image.h"

#include <cstddef>

#include "textmode/font_8x12.h"

// The console colours: 6-bit levels 0, 21, 42, 63 as 0, 85, 170, 255.
const uint8_t CONSOLE_RGB[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// Whether the pixel (px, py) of a cell_w x cell_h cell is ink. Terminals draw
// the half blocks (220-223) as exact halves of the cell, not from a font: the
// upper and left halves take cell_h / 2 rows and cell_w / 2 columns. Other
// glyphs come from the font pixel (gx, gy).
static bool cell_ink(uint8_t code, int gx, int gy, int px, int py, int cell_w, int cell_h)
{
    switch (code) {
    case 220: return py >= cell_h / 2;
    case 221: return px < cell_w / 2;
    case 222: return px >= cell_w / 2;
    case 223: return py < cell_h / 2;
    default: return font_pixel(code, gx, gy);
    }
}

void draw_cells(const Cell* cells, std::vector<uint8_t>& out)
{
    draw_cell_block(cells, FRAME_W, FRAME_H, FRAME_W, FONT_GLYPH_W, FONT_GLYPH_H, out);
}

void draw_cell_block(const Cell* cells, int cols, int rows, int stride, int cell_w, int cell_h,
                     std::vector<uint8_t>& out)
{
    const size_t width = static_cast<size_t>(cols) * static_cast<size_t>(cell_w);
    out.assign(width * static_cast<size_t>(rows) * static_cast<size_t>(cell_h) * 3, 0);
    for (int cy = 0; cy < rows; ++cy) {
        for (int cx = 0; cx < cols; ++cx) {
            Cell c = cells[cy * stride + cx];
            const uint8_t code = static_cast<uint8_t>(c & 0xff);
            const bool pattern = code >= 176 && code <= 178;  // 4 x 2 repeats: any size tiles it
            const uint8_t* fg = CONSOLE_RGB[(c >> 8) & 15];
            const uint8_t* bg = CONSOLE_RGB[(c >> 12) & 15];
            for (int py = 0; py < cell_h; ++py) {
                const int gy = pattern ? py % FONT_GLYPH_H : py * FONT_GLYPH_H / cell_h;
                uint8_t* row = &out[((static_cast<size_t>(cy) * cell_h + py) * width +
                                     static_cast<size_t>(cx) * cell_w) * 3];
                for (int px = 0; px < cell_w; ++px) {
                    const int gx = pattern ? px % FONT_GLYPH_W : px * FONT_GLYPH_W / cell_w;
                    const uint8_t* colour = cell_ink(code, gx, gy, px, py, cell_w, cell_h) ? fg : bg;
                    row[px * 3] = colour[0];
                    row[px * 3 + 1] = colour[1];
                    row[px * 3 + 2] = colour[2];
                }
            }
        }
    }
}

void draw_pixels(const Pixel* frame, int scale, std::vector<uint8_t>& out)
{
    const int w = FRAME_W * scale;
    const int h = FRAME_H * scale;
    out.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Pixel p = frame[(y / scale) * FRAME_W + x / scale];
            uint8_t* o = &out[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = static_cast<uint8_t>(p);
            o[1] = static_cast<uint8_t>(p >> 8);
            o[2] = static_cast<uint8_t>(p >> 16);
        }
    }
}
