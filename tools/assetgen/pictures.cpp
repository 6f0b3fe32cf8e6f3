// Asset writer: every picture of the show, drawn in float RGB and written as
// 8-bit PCX. Textures are 256 x 256 and tile (every pattern has a whole
// number of repeats); screen pictures are 80 x 50, one pixel per cell.
#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "assetgen/canvas.h"
#include "core/numeric.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2 * PI;

PictureAsset asset(const std::string& name, const Image& image, PcxOptions options = {})
{
    return PictureAsset{name, image.w, image.h, to_pixels(image), std::move(options)};
}

// Greys the colour converter shows as clean grey, white and black shades
// (others fall into brown and cyan mixes).
float snap_grey(float g)
{
    static const float LEVELS[] = {0, 36, 60, 104, 128, 172, 200, 228, 255};
    float best = 0;
    for (float l : LEVELS) {
        if (std::fabs(l - g) < std::fabs(best - g)) best = l;
    }
    return best;
}

// ---------------------------------------------------------------- small sprites

Image make_font()
{
    Image img(10, 215);
    for (int n = 0; n < 43; ++n) {
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; GLYPHS[n][r][c] != 0; ++c) {
                if (GLYPHS[n][r][c] == '#') img.at(c, 5 * n + r) = rgb(255, 255, 255);
            }
        }
    }
    return img;
}

// Soft glow: a hot core and a wide halo, exactly black from radius 15 out.
// The halo carries most of the light: drawn at 10 x 10 cells, the sprite must
// read as a lit blob, not a single bright cell.
Image make_flare(Rgb core, Rgb halo, float core_width = 18.0f)
{
    Image img(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x - 15.5f, y - 15.5f);
            if (d >= 15) continue;
            float h = 1 - d / 15;
            float k = std::exp(-(d * d) / core_width);
            img.at(x, y) = halo * (1.35f * std::pow(h, 1.3f)) + core * k;
        }
    }
    return img;
}

// Four-pointed spark: thin rays along the axes and a small core.
Image make_spark()
{
    Image img(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float dx = std::fabs(x - 15.5f), dy = std::fabs(y - 15.5f);
            float d = std::hypot(dx, dy);
            if (d >= 15) continue;
            float ray = std::exp(-dy * 0.9f) * (1 - dx / 15) + std::exp(-dx * 0.9f) * (1 - dy / 15);
            float core = std::exp(-(d * d) / 10.0f);
            // Faint amber rays round a hot core: sparks in the machine room's air, not
            // white streaks over the machine.
            float v = clamp01(0.35f * ray + core);
            img.at(x, y) = mix(rgb(255, 110, 20), rgb(255, 235, 190), clamp01(core + 0.3f * ray)) * v;
        }
    }
    return img;
}

// ---------------------------------------------------------------- 80 x 50 pictures

// Marks the cover of text drawn with a glyph set whose columns and rows have
// their own widths and heights: col_w(cols, col) for column col of a glyph
// cols wide, row_h[r] for row r. Thick outer strokes and tall bars: a lens
// that squeezes a region three to one must leave a pixel of each stroke.
// Returns the width drawn.
template <class ColumnWidth>
int mark_block_text(std::vector<bool>& mark, int w, const std::string& text, int x0, int y0, ColumnWidth col_w,
                    const int (&row_h)[5], int gap, GlyphSet set)
{
    int pen = x0;
    for (char c : text) {
        const char* const* rows = set(c);
        if (rows == nullptr) {
            pen += 3 * gap;
            continue;
        }
        int cols = static_cast<int>(std::char_traits<char>::length(rows[0]));
        int y = y0;
        for (int r = 0; r < 5; ++r) {
            int x = pen;
            for (int col = 0; col < cols; ++col) {
                int cw = col_w(cols, col);
                if (rows[r][col] == '#') {
                    for (int yy = y; yy < y + row_h[r]; ++yy) {
                        for (int xx = x; xx < x + cw; ++xx) {
                            size_t k = static_cast<size_t>(yy) * w + xx;
                            if (xx >= 0 && xx < w && yy >= 0 && k < mark.size()) mark[k] = true;
                        }
                    }
                }
                x += cw;
            }
            if (r == 4) pen = x + gap;
            y += row_h[r];
        }
    }
    return pen - gap - x0;
}

// Paints the marked pixels with ink(x, y) and a one-pixel dark rim round them:
// the rim keeps each stroke apart from its neighbour and from the ground when
// the lens pulls them together.
template <class Ink>
void paint_marked(Image& img, const std::vector<bool>& mark, Rgb rim, Ink ink)
{
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < img.w && y < img.h && mark[static_cast<size_t>(y) * img.w + x]; };
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            if (at(x, y)) {
                img.at(x, y) = ink(x, y);
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) near = near || at(x + dx, y + dy);
            }
            if (near) img.at(x, y) = rim;
        }
    }
}

Image make_title()
{
    Image img(80, 50);
    // A night-blue backdrop with a warm glow behind the letters: the overlay is
    // added through a lens, so a lit ground keeps the opening from reading black.
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float d = std::hypot(x - 39.5f, (y - 22.0f) * CELL_ASPECT);
            float glow = std::exp(-d * d / 500.0f);
            img.at(x, y) = mix(rgb(55, 75, 185), rgb(125, 65, 195), clamp01(y / 49.0f)) + rgb(150, 80, 80) * glow;
        }
    }
    // The lens pulls every pixel from up to 10 columns right and 15 rows down,
    // folding the middle of the frame: the name is set in block letters with
    // three-pixel stems and bars four and five rows tall, almost the frame's
    // width, and sits low so that the pull brings it to the middle.
    const std::string title = "TAVRIN";
    // Five-column letters 3 2 2 2 3 wide, the three-column I 2 3 2.
    auto col_w = [](int cols, int col) { return col == 0 || col == cols - 1 ? cols == 3 ? 2 : 3 : cols == 3 ? 3 : 2; };
    const int row_h[5] = {5, 4, 5, 4, 5};
    std::vector<bool> mark(80 * 50, false);
    std::vector<bool> probe(80 * 50, false);
    int w = mark_block_text(probe, 80, title, 0, 0, col_w, row_h, 2, logo_glyph);
    constexpr int top = 12;
    mark_block_text(mark, 80, title, (80 - w) / 2, top, col_w, row_h, 2, logo_glyph);
    paint_marked(img, mark, rgb(10, 10, 50), [](int, int y) {
        float t = clamp01((y - top) / 22.0f);
        return t < 0.5f ? mix(rgb(255, 255, 235), rgb(255, 215, 60), t * 2) : mix(rgb(255, 215, 60), rgb(255, 110, 20), (t - 0.5f) * 2);
    });
    // The subtitle in 2 x 2 strokes: thin strokes turn to mush in the lens and the trail.
    const std::string tag = "TEXT MODE";
    auto two = [](int, int) { return 2; };
    const int two_rows[5] = {2, 2, 2, 2, 2};
    std::vector<bool> tag_mark(80 * 50, false);
    int tw = mark_block_text(probe, 80, tag, 0, 0, two, two_rows, 2, font_glyph);
    mark_block_text(tag_mark, 80, tag, (80 - tw) / 2, 39, two, two_rows, 2, font_glyph);
    paint_marked(img, tag_mark, rgb(0, 20, 50), [](int, int y) {
        return mix(rgb(230, 255, 255), rgb(80, 210, 255), clamp01((y - 39) / 9.0f));
    });
    return img;
}

// Subtracted from the returning flares: it only tints them. A little blue goes
// everywhere (the flares burn gold), and a soft vignette dims the corners so the
// tunnel's core keeps all its light; light enough that the breakdown never
// drops to black.
Image make_layer_mask()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float d = std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT);
            float corner = smoothstep(30, 52, d);
            img.at(x, y) = rgb(0, 4, 24) + rgb(60, 66, 60) * corner;
        }
    }
    return img;
}

// Emblem over the tube: pure yellow is the tube showing through.
Image make_emblem()
{
    const Rgb key = rgb(255, 255, 0);
    Image img(80, 50, key);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float d = std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT);
            if (d < 20) img.at(x, y) = mix(rgb(60, 70, 220), rgb(0, 0, 90), clamp01((d + 1.5f * (y - 24.5f)) / 30 + 0.4f));
            else if (d < 23) img.at(x, y) = mix(rgb(255, 255, 255), rgb(150, 160, 200), clamp01((y - 9) / 32.0f));
        }
    }
    // The banner runs just past the letters, so the tube shows on both sides.
    for (int y = 19; y <= 31; ++y) {
        for (int x = 9; x < 71; ++x) {
            bool edge = y == 19 || y == 31;
            // Dark enough that the white letters stand out in grey too.
            img.at(x, y) = edge ? rgb(60, 0, 0) : mix(rgb(180, 10, 20), rgb(110, 0, 10), (y - 19) / 12.0f);
        }
    }
    const std::string word = "TAVRIN";
    int w = glyph_text_width(word, 2, logo_glyph);
    draw_glyph_text(img, word, (80 - w) / 2, 21, 2, 2, [](int, int) { return rgb(255, 255, 255); }, logo_glyph);
    // Stars on the disc above and below the banner.
    for (int s = 0; s < 3; ++s) {
        int cx = 32 + 8 * s;
        for (int cy : {14, 36}) {
            img.at(cx, cy) = rgb(255, 255, 255);
            img.at(cx - 1, cy) = rgb(170, 200, 255);
            img.at(cx + 1, cy) = rgb(170, 200, 255);
            img.at(cx, cy - 1) = rgb(170, 200, 255);
            img.at(cx, cy + 1) = rgb(170, 200, 255);
        }
    }
    return img;
}

// Sunset over a grid floor: the picture the wavy wipe reveals.
Image make_sunset()
{
    Image img(80, 50);
    const int horizon = 31;
    Rng rng(17408);
    // The wipe opens from the left: a second glow low on the left sky gives its
    // first columns light, so the reveal starts from colour rather than black.
    for (int y = 0; y < horizon; ++y) {
        float t = y / static_cast<float>(horizon - 1);
        Rgb sky = t < 0.6f ? mix(rgb(40, 10, 120), rgb(200, 30, 170), t / 0.6f) : mix(rgb(200, 30, 170), rgb(255, 200, 130), (t - 0.6f) / 0.4f);
        for (int x = 0; x < 80; ++x) {
            float glow = std::exp(-x / 14.0f) * (0.35f + 0.65f * t);
            img.at(x, y) = mix(sky, rgb(255, 190, 120), 0.75f * glow);
        }
    }
    for (int i = 0; i < 26; ++i) {
        int x = static_cast<int>(rng.range(0, 80)), y = static_cast<int>(rng.range(0, 14));
        img.at(x, y) = rng.unit() < 0.3f ? rgb(255, 255, 255) : rgb(170, 170, 255);
    }
    // The sun, cut by widening gaps in its lower half.
    for (int y = 6; y < horizon; ++y) {
        for (int x = 20; x < 60; ++x) {
            float d = std::hypot(x - 39.5f, (y - 21.5f) * CELL_ASPECT);
            if (d > 17) continue;
            float t = (y - 6) / 19.0f;
            bool gap = y > 19 && ((y - 20) % 4) >= 3 - (y - 20) / 6;
            if (gap) continue;
            img.at(x, y) = mix(rgb(255, 255, 60), rgb(255, 60, 40), clamp01(t));
        }
    }
    // Mountains: two ridges of sines.
    for (int x = 0; x < 80; ++x) {
        float far = horizon - 4 - 3 * std::sin(x * 0.21f + 1.0f) - 2 * std::sin(x * 0.53f);
        float near = horizon - 1 - 4 * std::fabs(std::sin(x * 0.09f + 0.4f)) - 1.5f * std::sin(x * 0.7f);
        for (int y = 0; y < horizon; ++y) {
            if (y >= near) img.at(x, y) = rgb(60, 10, 100);
            else if (y >= far) img.at(x, y) = rgb(120, 30, 150);
        }
    }
    // Floor with a perspective grid.
    for (int y = horizon; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) img.at(x, y) = rgb(45, 5, 90);
    }
    for (int y : {35, 39, 45}) {
        float fade = 0.3f + 0.7f * (y - horizon) / 18.0f;
        for (int x = 0; x < 80; ++x) img.at(x, y) = rgb(255, 40, 200) * fade;
    }
    for (int k = -8; k <= 8; ++k) {
        for (int y = horizon + 4; y < 50; ++y) {
            float x = 39.5f + k * 9.0f * (y - horizon) / 18.0f;
            int xi = static_cast<int>(std::lround(x));
            float fade = 0.3f + 0.7f * (y - horizon) / 18.0f;
            if (xi >= 0 && xi < 80) img.at(xi, y) = rgb(255, 40, 200) * fade;
        }
    }
    for (int x = 0; x < 80; ++x) img.at(x, horizon) = rgb(255, 120, 220);
    return img;
}

// Countdown flashes: stage n shows the digits of all stages up to n.
Image make_countdown(int stages)
{
    Image img(80, 50);
    const char digits[3] = {'3', '2', '1'};
    const Rgb top[3] = {rgb(255, 200, 60), rgb(120, 255, 80), rgb(80, 230, 255)};
    const Rgb bottom[3] = {rgb(255, 40, 20), rgb(0, 150, 40), rgb(40, 60, 255)};
    const int xs[3] = {7, 32, 59};
    for (int s = 0; s < stages; ++s) {
        std::string d(1, digits[s]);
        draw_glyph_text(img, d, xs[s], 10, 6, 6, [&, s](int, int y) { return mix(top[s], bottom[s], clamp01((y - 10) / 29.0f)); });
    }
    for (int s = 0; s < stages; ++s) {
        for (int x = xs[s]; x < xs[s] + 18; ++x) img.at(x, 44) = rgb(255, 255, 255);
    }
    return img;
}

// Black and white op-art rings, twisted into a spiral.
Image make_rings()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float dx = x - 39.5f, dy = (y - 24.5f) * CELL_ASPECT;
            float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            float v = std::sin(r * 1.1f + 3 * a);
            float g = snap_grey(smoothstep(-0.35f, 0.35f, v) * 255);
            img.at(x, y) = rgb(g, g, g);
        }
    }
    return img;
}

// Night skyline: towers in silhouette against a dusk sky, lit windows, a moon.
Image make_skyline()
{
    Image img(80, 50);
    Rng rng(303);
    for (int y = 0; y < 50; ++y) {
        float t = y / 49.0f;
        Rgb sky = t < 0.55f ? mix(rgb(10, 10, 70), rgb(150, 30, 130), t / 0.55f) : mix(rgb(150, 30, 130), rgb(255, 150, 40), (t - 0.55f) / 0.45f);
        for (int x = 0; x < 80; ++x) img.at(x, y) = sky;
    }
    for (int y = 2; y < 20; ++y) {  // the moon
        for (int x = 56; x < 76; ++x) {
            float d = std::hypot(x - 65.5f, (y - 10.5f) * CELL_ASPECT);
            if (d < 8) img.at(x, y) = mix(rgb(255, 255, 230), rgb(200, 230, 255), clamp01((y - 3) / 15.0f));
        }
    }
    int x = 0;
    while (x < 80) {
        int w = 5 + static_cast<int>(rng.range(0, 8));
        int top = 14 + static_cast<int>(rng.range(0, 22));
        for (int xx = x; xx < std::min(80, x + w); ++xx) {
            for (int y = top; y < 50; ++y) img.at(xx, y) = rgb(0, 0, 0);
        }
        for (int wy = top + 2; wy < 48; wy += 3) {
            for (int wx = x + 1; wx < std::min(80, x + w - 1); wx += 2) {
                if (rng.unit() < 0.45f) img.at(wx, wy) = rng.unit() < 0.7f ? rgb(255, 220, 80) : rgb(120, 230, 255);
            }
        }
        if (rng.unit() < 0.4f) {  // an antenna
            for (int y = top - 5; y < top; ++y) img.at(std::min(79, x + w / 2), y) = rgb(0, 0, 0);
        }
        x += w + 1;
    }
    return img;
}

// A shaded checkered ball, black and white.
Image make_checker_ball()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float nx = (x - 39.5f) / 30, ny = (y - 24.5f) * CELL_ASPECT / 30;
            float r2 = nx * nx + ny * ny;
            if (r2 >= 1) {
                float f = ((x / 6 + y / 4) % 2) ? 36.0f : 0.0f;  // faint floor pattern
                img.at(x, y) = rgb(f, f, f);
                continue;
            }
            float nz = std::sqrt(1 - r2);
            // Tilted sphere coordinates for the checks.
            float ax = nx, ay = ny * 0.9f + nz * 0.44f, az = -ny * 0.44f + nz * 0.9f;
            float lon = std::atan2(ax, az), lat = std::asin(std::clamp(ay, -1.0f, 1.0f));
            bool check = (static_cast<int>(std::floor(lon / (PI / 6))) + static_cast<int>(std::floor(lat / (PI / 6)))) & 1;
            float light = clamp01(0.25f + 0.85f * (-0.45f * nx - 0.55f * ny + 0.7f * nz));
            float spec = std::pow(clamp01(-0.45f * nx - 0.55f * ny + 0.7f * nz), 24.0f);
            float g = snap_grey((check ? 235.0f : 30.0f) * light + 255 * spec);
            img.at(x, y) = rgb(g, g, g);
        }
    }
    return img;
}

// Masks: the red channel is the picture's weight (grey, so they read as masks).
template <class Weight>
Image make_mask(Weight weight)
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float g = snap_grey(clamp01(weight(x, y)) * 255);
            img.at(x, y) = rgb(g, g, g);
        }
    }
    return img;
}

// The welcome strip: 864 x 12, letters 10 pixels tall.
Image make_welcome_strip()
{
    Image img(864, 12);
    const std::string text = "WELCOME TO TAVRIN   TWELVE SCENES IN EIGHTY BY FIFTY CELLS   HELLO TERMINAL   ENJOY THE RIDE";
    // A deep blue band behind the letters: it is added onto the pattern, so the
    // text sits on a calmer, darker-toned stripe of its own.
    for (int y = 0; y < 12; ++y) {
        float edge = (y == 0 || y == 11) ? 0.5f : 1.0f;
        for (int x = 0; x < 864; ++x) img.at(x, y) = rgb(10, 30, 90) * edge;
    }
    draw_glyph_text(img, text, 2, 1, 2, 2, [](int x, int y) {
        float t = (y - 1) / 9.0f;
        Rgb a = mix(rgb(255, 255, 255), rgb(255, 210, 60), t);
        float hue = 0.5f + 0.5f * std::sin(x * 0.02f);
        return mix(a, mix(rgb(255, 255, 255), rgb(120, 255, 255), t), hue);
    });
    return img;
}

// ---------------------------------------------------------------- 256 x 256 textures

// Tube panels as they look after red and green are exchanged at load time:
// columns run along the tube (rings every 32), rows around it (8 panels a turn).
Image make_tube_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            float n = tile_fbm(u, v, 8, 4, 11);
            int cx = x % 32, cy = y % 32;
            // Every other ring deep violet instead of teal, and each ring lit at its
            // near rim and falling into shadow towards the next: ribs that read as depth.
            const bool violet = (x / 32) % 2;
            Rgb c = violet ? mix(rgb(30, 10, 70), rgb(70, 40, 130), n) : mix(rgb(10, 40, 70), rgb(30, 90, 120), n);
            float rim = std::exp(-std::fabs(cx - 3.0f) * 0.8f);
            c = c + (violet ? rgb(130, 90, 200) : rgb(40, 140, 150)) * rim;
            c = c * (1.15f - 0.75f * (cx / 31.0f));
            if (cx == 0 || cy == 0) c = rgb(0, 8, 16);
            float light = std::hypot(cx - 18.0f, cy - 16.0f);
            if (light < 4) c = mix(c, rgb(255, 140, 30), clamp01(1.3f - light / 4));
            img.at(x, y) = c * 0.8f;
        }
    }
    // Written with red and green exchanged so that the loader's swap restores it.
    for (Rgb& p : img.px) std::swap(p.r, p.g);
    return img;
}

// Bevelled tiles for the lenses: deep blue and azure checks with a gem in
// each. The bodies are dark enough for white writing on top, but keep blue at
// full strength and the lit rims are white: a subtractive fade-in from black
// shows those channels first.
Image make_lens_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            int tx = x / 32, ty = y / 32, cx = x % 32, cy = y % 32;
            bool odd = (tx + ty) & 1;
            Rgb base = odd ? rgb(30, 40, 255) : rgb(0, 100, 255);
            int edge = std::min(std::min(cx, cy), std::min(31 - cx, 31 - cy));
            Rgb c = base;
            // Lit top and left rims four pixels wide, shaded bottom and right three.
            bool lit = (cx < 4 || cy < 4) && cx + cy < 32;
            if (lit) c = rgb(255, 255, 255);
            else if (edge < 3) c = base * 0.45f;
            float d = std::hypot(cx - 15.5f, cy - 15.5f);
            if (d < 7) {
                Rgb gem = odd ? rgb(255, 230, 40) : rgb(255, 50, 220);
                float shade = clamp01(1.1f - std::hypot(cx - 13.0f, cy - 13.0f) / 9);
                c = mix(gem * 0.45f, gem, shade);
                if (std::hypot(cx - 13.0f, cy - 13.0f) < 2.3f) c = rgb(255, 255, 255);
            }
            img.at(x, y) = c;
        }
    }
    return img;
}

// Polar pattern: rows are angle (one turn), columns radius. Three spiral arms.
Image make_polar_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float phase = TAU * (x / 64.0f + 3 * y / 256.0f);
            float s = std::sin(phase);
            float band = smoothstep(-0.2f, 0.2f, s);
            float edge = std::exp(-std::fabs(s) * 4.5f);
            float n = tile_fbm(x / 256.0f, y / 256.0f, 4, 3, 22);
            Rgb c = mix(rgb(10, 0, 60), rgb(110, 0, 140), band);
            // White-hot rims: the first light through the welcome's fade-in.
            c = c + rgb(255, 170, 255) * (edge * 0.9f);
            float rings = 0.5f + 0.5f * std::cos(TAU * x / 16.0f);
            c = c * (0.75f + 0.25f * rings) * (0.8f + 0.4f * n) * 1.3f;  // bright: it fades in from black
            img.at(x, y) = c;
        }
    }
    return img;
}

// Twin tunnel texture: bold checks, 32 columns deep and 32 rows (an eighth of a
// turn) wide, lit cyan and magenta on near-black, with bright rims. The shapes
// are wide on purpose: two tunnels are added, blurred and brightened on every
// kick, which washes out anything a pixel or two wide.
Image make_grid_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            int cx = x % 32, cy = y % 32;
            float dx = std::min(cx, 31 - cx), dy = std::min(cy, 31 - cy);
            int check = ((x / 32) + (y / 32)) & 1;
            float n = tile_fbm(x / 256.0f, y / 256.0f, 8, 2, 33);
            Rgb c = rgb(0, 0, 8);
            if (check) {
                // A lit tile, brightest in its middle, cyan in the even rings and blue-violet in the odd.
                float body = smoothstep(0, 5, std::min(dx, dy));
                Rgb tone = (x / 32) % 2 ? rgb(40, 190, 230) : rgb(120, 60, 230);
                c = tone * (0.45f + 0.35f * body + 0.2f * n);
            } else if (std::min(dx, dy) < 2) {
                c = rgb(10, 30, 60);  // the dark tiles keep a faint edge
            }
            if (((x / 32) + (y / 32)) % 4 == 1 && std::hypot(cx - 15.5f, cy - 15.5f) < 5) c = rgb(255, 120, 40);  // beacons
            img.at(x, y) = c;
        }
    }
    return img;
}

// Warp texture: warm rounded checks over a plasma tint.
Image make_warp_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            float p = std::sin(TAU * (2 * u)) + std::sin(TAU * (3 * v)) + std::sin(TAU * (u + 2 * v));
            float cx = std::fmod(x, 32.0f) - 15.5f, cy = std::fmod(y, 32.0f) - 15.5f;
            bool odd = ((x / 32) + (y / 32)) & 1;
            float blob = std::hypot(cx, cy);
            Rgb a = mix(rgb(255, 120, 0), rgb(255, 40, 90), 0.5f + p / 6);
            Rgb b = mix(rgb(40, 0, 70), rgb(0, 30, 90), 0.5f + p / 6);
            Rgb c = odd ? a : b;
            if (blob < 10) c = odd ? mix(rgb(255, 240, 120), a, blob / 10) : mix(rgb(120, 60, 200), b, blob / 10);
            float grid = std::min(std::fabs(cx), std::fabs(cy));
            if (grid > 14.5f) c = c * 0.4f;
            img.at(x, y) = c;
        }
    }
    return img;
}

// Machine wall: riveted panels, a copper pipe, vents, lamps and a hazard band.
Image make_wall_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Broad panels of 64 with a lit top-left bevel and a shadowed bottom-right one,
            // the light falling off across each panel in two steps: depth that survives
            // 80 x 50. Only clean greys, which the cells show without dithering.
            // Dark and calm: the machine in the middle is the bright thing in the room.
            int px = x % 64, py = y % 64;
            float g = px + py < 70 ? 60 : 36;
            if (px < 3 || py < 3) g = 104;
            else if (px > 59 || py > 59) g = 0;
            Rgb c = rgb(g, g, g);
            img.at(x, y) = c;
        }
    }
    // Pipe across rows 24..39.
    for (int y = 24; y < 40; ++y) {
        float t = (y - 24) / 15.0f;
        float shade = std::sin(t * PI);
        for (int x = 0; x < 256; ++x) {
            Rgb c = mix(rgb(40, 15, 0), rgb(160, 80, 20), shade);
            if (t > 0.2f && t < 0.3f) c = rgb(200, 140, 80);
            if (x % 64 < 6) c = c * 0.45f;  // clamps
            img.at(x, y) = c;
        }
    }
    // Vents and status lamps in the middle band.
    for (int y = 70; y < 110; ++y) {
        for (int x = 16; x < 112; ++x) {
            if ((y - 70) % 8 < 4) img.at(x, y) = rgb(0, 0, 0);
        }
    }
    for (int k = 0; k < 6; ++k) {
        Rgb lamp = k % 3 == 0 ? rgb(255, 40, 30) : (k % 3 == 1 ? rgb(40, 255, 60) : rgb(60, 160, 255));
        for (int y = 76; y < 86; ++y) {
            for (int x = 150 + 16 * k; x < 160 + 16 * k && x < 250; ++x) {
                float d = std::hypot(x - (154.5f + 16 * k), y - 80.5f);
                img.at(x, y) = d < 4.5f ? mix(lamp, rgb(255, 255, 255), clamp01(0.6f - d / 3)) : rgb(36, 36, 36);
            }
        }
    }
    for (int y = 94; y < 104; ++y) {  // a gauge bar
        for (int x = 140; x < 244; ++x) img.at(x, y) = x < 200 ? rgb(255, 200, 0) : rgb(36, 36, 36);
    }
    // Hazard stripes along the bottom.
    for (int y = 228; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            bool stripe = ((x + y) / 16) & 1;
            img.at(x, y) = y < 231 || y > 252 ? rgb(36, 36, 36) : (stripe ? rgb(255, 210, 0) : rgb(0, 0, 0));
        }
    }
    return img;
}

// Deck plate: dark plates of 64, a soft diamond in each.
Image make_deck_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Clean greys only (see the wall).
            int px = x % 64, py = y % 64;
            // Plain dark plates with one soft diamond each: detail that stays calm at 80 x 50.
            float g = 36;
            int dx = x % 64 - 32, dy = y % 64 - 32;
            if (std::abs(dx) + std::abs(dy) < 14) g = 60;
            if (px < 3 || py < 3) g = 0;
            Rgb c = rgb(g, g, g);
            img.at(x, y) = c;
        }
    }
    return img;
}

// The surface normal a lit-sphere map of 256 x 256 centred at (128, 128)
// stores at texel (x, y); texels outside the disc take the rim's normal.
struct SphereTexel {
    float nx, ny, nz, r;
};

SphereTexel sphere_texel(int x, int y)
{
    float nx = (x - 128) / 127.0f, ny = (y - 128) / 127.0f;
    float r = std::hypot(nx, ny);
    if (r > 1) {
        nx /= r;
        ny /= r;
        r = 1;
    }
    return {nx, ny, std::sqrt(std::max(0.0f, 1 - r * r)), r};
}

// Lit-sphere environment map centred at (128, 128): the direction a surface
// faces on screen picks the texel. sky above a bright horizon, ground below.
Image make_env(Rgb sky_top, Rgb sky_low, Rgb horizon, Rgb ground_near, Rgb ground_far, Rgb rim, float sx, float sy)
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const SphereTexel t = sphere_texel(x, y);
            const float nx = t.nx, ny = t.ny, nz = t.nz, r = t.r;
            // Reflected view direction; its vertical part picks sky or ground.
            float ry = 2 * nz * ny;
            Rgb c;
            if (ry < 0.05f) c = mix(sky_low, sky_top, clamp01((0.05f - ry) / 1.0f));
            else c = mix(ground_near, ground_far, clamp01((ry - 0.05f) / 0.9f));
            c = mix(c, horizon, std::exp(-std::fabs(ry - 0.05f) * 14));
            c = mix(c, rim, smoothstep(0.75f, 1.0f, r) * 0.7f);
            float spec = std::pow(clamp01(1 - std::hypot(nx - sx, ny - sy) / 0.45f), 2.5f);
            c = mix(c, rgb(255, 255, 255), spec);
            img.at(x, y) = c;
        }
    }
    return img;
}

// Chrome for the pole: a deep blue sky with bright window bars above a white
// horizon, an orange and brown chequered floor below, a violet rim. The
// texel follows the surface normal, so as the pole turns and bends the bars
// and tiles run along its flutes: the object carries a second pattern over
// its orange and blue halves. Centred at (128, 128) like make_env.
Image make_pole_env()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const SphereTexel t = sphere_texel(x, y);
            const float nx = t.nx, ny = t.ny, nz = t.nz, r = t.r;
            // Reflected view direction.
            float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
            Rgb c;
            if (ry < 0.05f) {
                float up = clamp01((0.05f - ry) / 1.0f);
                c = mix(rgb(60, 110, 255), rgb(30, 30, 230), up);
                // Window bars: bright strips every 30 degrees of azimuth, slanting with
                // height so that a turn of the pole runs them along it, fading up the sky.
                float az = std::atan2(rx, rz);
                float bar = smoothstep(0.55f, 0.8f, std::cos(az * 12 + ry * 14)) * (1 - smoothstep(0.3f, 0.9f, up));
                c = mix(c, rgb(210, 240, 255), bar * 0.9f);
            } else {
                // Floor tiles seen in the reflection, smaller towards the horizon.
                float depth = 1 / std::max(ry, 0.05f);
                float fx = rx * depth * 0.7f, fz = rz * depth * 0.7f;
                bool check = (static_cast<int>(std::floor(fx)) + static_cast<int>(std::floor(fz))) & 1;
                Rgb tile = check ? rgb(255, 190, 40) : rgb(170, 45, 0);
                c = mix(tile, rgb(255, 165, 30), smoothstep(4, 9, depth));
            }
            c = mix(c, rgb(255, 250, 220), std::exp(-std::fabs(ry - 0.05f) * 18));
            c = mix(c, rgb(80, 20, 140), smoothstep(0.8f, 1.0f, r) * 0.7f);
            float spec = std::pow(clamp01(1 - std::hypot(nx + 0.3f, ny + 0.5f) / 0.35f), 2.5f);
            c = mix(c, rgb(255, 255, 255), spec);
            img.at(x, y) = c;
        }
    }
    return img;
}

}  // namespace

std::vector<PictureAsset> make_pictures()
{
    std::vector<PictureAsset> out;
    out.push_back(asset("font.pcx", make_font()));
    out.push_back(asset("flare2.pcx", make_flare(rgb(255, 240, 200), rgb(255, 110, 20))));
    out.push_back(asset("flare3.pcx", make_flare(rgb(255, 255, 255), rgb(110, 190, 255), 40.0f)));
    out.push_back(asset("flare4.pcx", make_spark()));
    out.push_back(asset("vrom.pcx", make_title()));
    out.push_back(asset("layer.pcx", make_layer_mask()));
    out.push_back(asset("tavrin3.pcx", make_emblem(), PcxOptions{{make_pixel(255, 255, 0)}}));
    out.push_back(asset("green11.pcx", make_tube_texture()));
    out.push_back(asset("green3.pcx", make_lens_texture()));
    out.push_back(asset("17408.pcx", make_sunset()));
    out.push_back(asset("green2.pcx", make_polar_texture()));
    out.push_back(asset("welcome2.pcx", make_welcome_strip()));
    out.push_back(asset("entering.pcx", make_countdown(1)));
    out.push_back(asset("entering2.pcx", make_countdown(2)));
    out.push_back(asset("entering3.pcx", make_countdown(3)));
    out.push_back(asset("green10.pcx", make_grid_texture()));
    out.push_back(asset("bw2.pcx", make_rings()));
    out.push_back(asset("solvini.pcx", make_mask([](int x, int y) {
        return 1 - smoothstep(22, 30, std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT));
    })));
    out.push_back(asset("bw3.pcx", make_skyline()));
    out.push_back(asset("temova.pcx", make_mask([](int x, int y) {
        float wave = 3 * std::sin(x * 0.15f);
        return smoothstep(8, 14, y + wave) * (1 - smoothstep(36, 42, y - wave));
    })));
    out.push_back(asset("green13.pcx", make_warp_texture()));
    out.push_back(asset("bw4.pcx", make_checker_ball()));
    out.push_back(asset("akkaa.pcx", make_mask([](int x, int y) {
        return 1 - smoothstep(28, 31, std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT));
    })));
    out.push_back(asset("envi3.pcx", make_env(rgb(50, 100, 255), rgb(140, 215, 255), rgb(255, 255, 255), rgb(255, 160, 60),
                                             rgb(130, 60, 10), rgb(40, 40, 170), -0.35f, -0.45f)));
    out.push_back(asset("envi4.pcx", make_pole_env()));
    // The machine: a bright, saturated chrome against the dark room.
    out.push_back(asset("t1.pcx", make_env(rgb(150, 40, 230), rgb(255, 120, 255), rgb(255, 255, 255), rgb(60, 255, 150),
                                          rgb(0, 120, 70), rgb(60, 80, 200), -0.4f, -0.4f)));
    out.push_back(asset("t3.pcx", make_wall_texture()));
    out.push_back(asset("t4.pcx", make_deck_texture()));
    return out;
}

bool write_pictures(const std::string& dir)
{
    for (const PictureAsset& p : make_pictures()) {
        std::vector<uint8_t> bytes = make_pcx(p.width, p.height, p.pixels, p.options);
        std::string path = dir + "/" + p.name;
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
