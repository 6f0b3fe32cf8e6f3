// Contact sheet: every picture as written (decoded back from its PCX) next to
// what the colour converter makes of it, cell by cell in the 8 x 12 font.
// Textures show an 80 x 50 window across their wrap corner, so seams show.
#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"

#include <fstream>
#include <iterator>

#include "assetgen/canvas.h"
#include "core/numeric.h"
#include "gfx2d/pcx.h"
#include "png/png_writer.h"
#include "textmode/font_8x12.h"
#include "textmode/shade_converter.h"

namespace {

// Draws one large PNG for checking the assets by eye, with a tile for each picture and each page
// of the closing text. write_sheet reads the files back from dir, builds an RGB source and an 80 x
// 50 frame per tile, and collects the tiles before sizing the sheet. draw_tile then puts the
// source on the left and, on the right, the frame run through g_shade_converter and drawn glyph by
// glyph. The converter's table is built first, and the font picture must have been met in the list
// before the text pages are drawn with it.
constexpr int SCALE_RGB = 3;                    // source pixels drawn 3 x 3
constexpr int CELLS_W = FRAME_W * FONT_GLYPH_W;  // 640
constexpr int CELLS_H = FRAME_H * FONT_GLYPH_H;  // 600
// 384 for the source, 16 gap, 640 for the cells, 24 margin: 1064 pixels.
constexpr int TILE_W = 256 * SCALE_RGB / 2 + 16 + CELLS_W + 24;
constexpr int TILE_H = CELLS_H + 40;
constexpr int TILES_PER_ROW = 2;

struct Tile {
    std::string label;
    std::vector<Pixel> source;  // shown as RGB
    int source_w, source_h;
    std::vector<Pixel> frame;   // 80 x 50, shown as cells
};

struct Sheet {
    int w, h;
    std::vector<Pixel> px;
    // Drops pixels outside the sheet, so callers can draw long labels or tiles without clipping
    // them.
    void put(int x, int y, Pixel p)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = p;
    }
};

Pixel console_colour(int index)
{
    if (index == 8) return make_pixel(85, 85, 85);
    const int32_t* c = CONSOLE_PALETTE[index];
    // Scales 6-bit levels to 8 bits: 21 becomes 85, 42 becomes 170, 63 becomes 255.
    return make_pixel(c[0] * 255 / 63, c[1] * 255 / 63, c[2] * 255 / 63);
}

// Takes text by value because it is changed before drawing: lower case becomes upper case and dots
// become spaces.
void draw_label(Sheet& s, std::string text, int x, int y)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '.') c = ' ';
    }
    Image img(glyph_text_width(text, 2) + 2, 10);
    draw_glyph_text(img, text, 0, 0, 2, 2, [](int, int) { return rgb(255, 255, 255); });
    std::vector<Pixel> p = to_pixels(img);
    for (int yy = 0; yy < img.h; ++yy) {
        for (int xx = 0; xx < img.w; ++xx) {
            // Zero pixels are skipped, so the sheet's background shows between the letters.
            if (p[static_cast<size_t>(yy) * img.w + xx]) s.put(x + xx, y + yy, p[static_cast<size_t>(yy) * img.w + xx]);
        }
    }
}

void draw_tile(Sheet& s, const Tile& t, int x0, int y0)
{
    draw_label(s, t.label, x0, y0);
    // Takes the largest whole scale from 3 down that fits 384 x 600. An 80 x 50 source stays at 3
    // (240 x 150); one 256 wide drops to 1, since 2 would need 512.
    int scale = SCALE_RGB;
    while (scale > 1 && (t.source_w * scale > 256 * SCALE_RGB / 2 || t.source_h * scale > CELLS_H)) --scale;
    // Cropping matters only at scale 1: an 864-wide strip shows its first 384 columns.
    int w = t.source_w * scale > 384 ? 384 / scale : t.source_w;
    int h = std::min(t.source_h, CELLS_H / scale);
    for (int y = 0; y < h * scale; ++y) {
        for (int x = 0; x < w * scale; ++x) {
            s.put(x0 + x, y0 + 20 + y, t.source[static_cast<size_t>(y / scale) * t.source_w + x / scale]);
        }
    }
    Cell cells[FRAME_SIZE] = {};
    g_shade_converter.convert(t.frame.data(), ScreenRect{0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells);
    int cx0 = x0 + 256 * SCALE_RGB / 2 + 16;
    for (int cy = 0; cy < FRAME_H; ++cy) {
        for (int cx = 0; cx < FRAME_W; ++cx) {
            Cell c = cells[cy * FRAME_W + cx];
            // A cell holds the glyph code in its low byte, the ink colour in bits 8 to 11 and the
            // background in bits 12 to 15.
            Pixel fg = console_colour((c >> 8) & 15), bg = console_colour((c >> 12) & 15);
            for (int gy = 0; gy < FONT_GLYPH_H; ++gy) {
                for (int gx = 0; gx < FONT_GLYPH_W; ++gx) {
                    bool ink = font_pixel(c & 0xFF, gx, gy);
                    s.put(cx0 + cx * FONT_GLYPH_W + gx, y0 + 20 + cy * FONT_GLYPH_H + gy, ink ? fg : bg);
                }
            }
        }
    }
}

// Cuts an 80 x 50 frame out of src with its top left at (x0, y0), which may be negative or run
// past the edge.
std::vector<Pixel> window(const std::vector<Pixel>& src, int w, int h, int x0, int y0)
{
    std::vector<Pixel> f(FRAME_SIZE, 0);
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            int sx = x0 + x, sy = y0 + y;
            // A side at least as long as the frame's wraps; adding w before the second modulo
            // brings negatives into range, so -1 of 256 gives 255. A shorter side does not wrap,
            // and what lies outside it stays 0.
            if (w >= FRAME_W) sx = ((sx % w) + w) % w;
            if (h >= FRAME_H) sy = ((sy % h) + h) % h;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h) f[y * FRAME_W + x] = src[static_cast<size_t>(sy) * w + sx];
        }
    }
    return f;
}

// The font as the text writer lays it out: pen advances, glyph width 5 read.
void font_line(std::vector<Pixel>& frame, const std::vector<Pixel>& font, const std::string& text, int x0, int y0)
{
    int pen = x0;
    for (char b : text) {
        if (b >= 0x30 && b <= 0x5A) {
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 5; ++c) {
                    // Glyphs are stacked 5 rows apart from '0' in a picture 10 wide, of which the
                    // left 5 columns are read. 'A' is 17 places after '0', so it starts at row 85.
                    // Red alone serves as the brightness.
                    int v = pixel_r(font[static_cast<size_t>(5 * (b - 0x30) + r) * 10 + c]);
                    int x = pen + c, y = y0 + r;
                    if (v > 0 && x < FRAME_W && y < FRAME_H) frame[y * FRAME_W + x] = add_saturate(frame[y * FRAME_W + x], make_pixel(v, v, v));
                }
            }
        }
        // Bytes without a glyph, such as the space, still move the pen.
        pen += glyph_advance(b);
    }
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// Returns false at the first file that cannot be read or decoded, before any PNG is written.
bool write_sheet(const std::string& png_path, const std::string& dir)
{
    g_shade_converter.build_table(0xFFFF);
    std::vector<Tile> tiles;
    std::vector<Pixel> font;
    for (const PictureAsset& a : make_pictures()) {
        std::vector<uint8_t> bytes;
        Pixel palette[256];
        PcxImage image;
        std::string error;
        // decode_pcx runs only if the read succeeded, so after a failed read the message ends with
        // an empty error.
        if (!read_file(dir + "/" + a.name, &bytes) || !decode_pcx(bytes.data(), bytes.size(), palette, &image, &error)) {
            std::fprintf(stderr, "tavrin-assets: cannot read back %s/%s %s\n", dir.c_str(), a.name.c_str(), error.c_str());
            return false;
        }
        // The source is copied before the exchange below, so a picture that keeps this copy shows
        // the file's own colours on the left.
        Tile t{a.name, image.pixels, image.width, image.height, {}};
        if (a.name == "green11.pcx") {  // the show exchanges red and green after loading
            for (Pixel& p : image.pixels) p = make_pixel(pixel_g(p), pixel_r(p), pixel_b(p));
        }
        if (image.width == 256) {
            // Left: 40 x 50 across the wrap corner; right: the whole texture in 40 x 40.
            t.frame = window(image.pixels, 256, 256, 236, 231);
            for (int y = 0; y < FRAME_H; ++y) {
                for (int x = 40; x < FRAME_W; ++x) {
                    bool inside = y >= 5 && y < 45;
                    // Nearest-pixel shrink by 6.4: row 6 reads texture row 6, row 44 reads 249.
                    // The rows above 5 and from 45 on stay black.
                    t.frame[y * FRAME_W + x] = inside ? image.pixels[((y - 5) * 256 / 40) * 256 + (x - 40) * 256 / 40] : 0;
                }
            }
            // Show the texture tiled 1.5 times so its seams are visible in RGB too.
            t.source_w = t.source_h = 384;
            t.source.assign(384 * 384, 0);
            for (int y = 0; y < 384; ++y) {
                for (int x = 0; x < 384; ++x) t.source[static_cast<size_t>(y) * 384 + x] = image.pixels[(y % 256) * 256 + (x % 256)];
            }
        } else if (image.width == 864) {
            t.frame.assign(FRAME_SIZE, 0);
            // Stacks four 80-column pieces of the strip, columns 0 to 319, as bands of 12 rows.
            // They fill rows 0 to 47; the last two stay 0.
            for (int k = 0; k < 4; ++k) {
                std::vector<Pixel> part = window(image.pixels, 864, 12, 80 * k, 0);
                std::copy(part.begin(), part.begin() + 12 * FRAME_W, t.frame.begin() + 12 * k * FRAME_W);
            }
        } else if (image.width == 10) {
            // Kept beyond this loop because the text pages below are drawn with it.
            font = image.pixels;
            t.frame.assign(FRAME_SIZE, 0);
            font_line(t.frame, font, "0123456789:;<=>?@", 1, 2);
            font_line(t.frame, font, "ABCDEFGHIJKLM", 1, 10);
            font_line(t.frame, font, "NOPQRSTUVWXYZ", 1, 18);
            font_line(t.frame, font, "QUICK BROWN FOX", 1, 30);
            font_line(t.frame, font, "JUMPS 1000 MW", 1, 38);
        } else {
            t.frame = window(image.pixels, image.width, image.height, (image.width - FRAME_W) / 2, (image.height - FRAME_H) / 2);
        }
        tiles.push_back(std::move(t));
    }
    // The closing pages as the text scene lays them out (rows 10, 16, ... 34).
    std::vector<uint8_t> text;
    if (!read_file(dir + "/text2.txt", &text)) return false;
    // A page is 5 lines of 21 bytes; a partial page at the end is left out.
    for (size_t p = 0; p + 105 <= text.size(); p += 105) {
        Tile t{"TEXT PAGE " + std::to_string(p / 105), {}, FRAME_W, FRAME_H, std::vector<Pixel>(FRAME_SIZE, make_pixel(0, 0, 60))};
        for (int line = 0; line < 5; ++line) {
            std::string s(text.begin() + static_cast<long>(p + 21 * line), text.begin() + static_cast<long>(p + 21 * line + 19));
            if (line == 0) s[0] = ' ';  // the writer never draws a page's first byte
            font_line(t.frame, font, s, 0, 10 + 6 * line);
        }
        t.source = t.frame;
        tiles.push_back(std::move(t));
    }

    // Rounds up so an odd last tile gets a row of its own: 9 tiles need 5 rows.
    int rows = (static_cast<int>(tiles.size()) + TILES_PER_ROW - 1) / TILES_PER_ROW;
    Sheet s{TILE_W * TILES_PER_ROW, TILE_H * rows, {}};
    s.px.assign(static_cast<size_t>(s.w) * s.h, make_pixel(40, 40, 48));
    for (size_t i = 0; i < tiles.size(); ++i) {
        draw_tile(s, tiles[i], static_cast<int>(i % TILES_PER_ROW) * TILE_W + 8, static_cast<int>(i / TILES_PER_ROW) * TILE_H + 8);
    }
    return write_png(png_path, s.w, s.h, s.px);
}
