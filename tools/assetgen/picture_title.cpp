// Asset writer: the title picture seen through the opening's lens, and the
// block-letter helpers it is set with. 80 x 50, one pixel per cell.
#include <algorithm>
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/picture_makers.h"
#include <string>
#include <vector>

namespace {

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

}  // namespace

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
