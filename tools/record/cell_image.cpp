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

void draw_cells(const Cell* cells, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(CELL_IMAGE_W) * CELL_IMAGE_H * 3, 0);
    for (int cy = 0; cy < FRAME_H; ++cy) {
        for (int cx = 0; cx < FRAME_W; ++cx) {
            Cell c = cells[cy * FRAME_W + cx];
            const uint8_t code = static_cast<uint8_t>(c & 0xff);
            const uint8_t* fg = CONSOLE_RGB[(c >> 8) & 15];
            const uint8_t* bg = CONSOLE_RGB[(c >> 12) & 15];
            for (int gy = 0; gy < FONT_GLYPH_H; ++gy) {
                uint8_t* row = &out[((static_cast<size_t>(cy) * FONT_GLYPH_H + gy) * CELL_IMAGE_W + cx * 8) * 3];
                for (int gx = 0; gx < FONT_GLYPH_W; ++gx) {
                    const uint8_t* colour = font_pixel(code, gx, gy) ? fg : bg;
                    row[gx * 3] = colour[0];
                    row[gx * 3 + 1] = colour[1];
                    row[gx * 3 + 2] = colour[2];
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
