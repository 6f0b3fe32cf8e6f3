// Drawing surface for the generated pictures: float RGB (0..255 per channel),
// a seeded random generator, tiling noise and the 5 x 5 glyph set shared by
// the font picture and every logo. No time, no unseeded randomness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb rgb(float r, float g, float b) { return Rgb{r, g, b}; }
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb mix(Rgb a, Rgb b, float t);  // t 0 gives a, 1 gives b
float clamp01(float v);
float smoothstep(float e0, float e1, float x);

struct Image {
    int w = 0;
    int h = 0;
    std::vector<Rgb> px;  // w * h, row-major

    Image() = default;
    Image(int width, int height, Rgb fill = {}) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    Rgb& wrap(int x, int y) { return at(((x % w) + w) % w, ((y % h) + h) % h); }
};

// Rounds every channel to 0..255 and packs it as a Pixel.
std::vector<Pixel> to_pixels(const Image& image);

// xorshift-multiply generator with a 64-bit state; the same seed gives the same stream.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t next();
    float unit();                 // 0 <= v < 1
    float range(float lo, float hi);

private:
    uint64_t state_;
};

// Value noise on a lattice that repeats every period cells: x, y in lattice cells.
float tile_noise(float x, float y, int period, uint32_t seed);
// Fractal sum over texture coordinates u, v in 0..1 (one repeat per unit):
// octave k has period base << k, so every octave tiles. Result about 0..1.
float tile_fbm(float u, float v, int base, int octaves, uint32_t seed);

// A picture pixel shows 1.5 times as tall as wide in the 8 x 12 cells, so
// round shapes scale their vertical distances by this.
constexpr float CELL_ASPECT = 1.5f;

// The 43 glyphs of codes 0x30..0x5A, 5 rows, '#' is ink; ink width = advance - 1.
extern const char* const GLYPHS[43][5];
int glyph_advance(char c);  // pen advance in glyph pixels, as the show's text writer moves
using GlyphSet = const char* const* (*)(char c);  // 5 rows of a glyph, or null for an empty cell
const char* const* font_glyph(char c);  // the font above
const char* const* logo_glyph(char c);  // wider letters for logos, font glyphs for the rest

// Draws text with each glyph pixel scaled to sx x sy; ink(x, y) gives the colour
// of a covered picture pixel. A glyph advances by its width + 1 (4 when empty).
// Returns the pen position after the last byte.
template <class Ink>
int draw_glyph_text(Image& image, const std::string& text, int x0, int y0, int sx, int sy, Ink ink,
                    GlyphSet set = font_glyph)
{
    int pen = x0;
    for (char c : text) {
        const char* const* rows = set(c);
        int width = 3;
        if (rows != nullptr) {
            width = static_cast<int>(std::char_traits<char>::length(rows[0]));
            for (int r = 0; r < 5; ++r) {
                for (int col = 0; col < width; ++col) {
                    if (rows[r][col] != '#') continue;
                    for (int yy = 0; yy < sy; ++yy) {
                        for (int xx = 0; xx < sx; ++xx) {
                            int x = pen + col * sx + xx, y = y0 + r * sy + yy;
                            if (x >= 0 && y >= 0 && x < image.w && y < image.h) image.at(x, y) = ink(x, y);
                        }
                    }
                }
            }
        }
        pen += (width + 1) * sx;
    }
    return pen;
}
// Width of text drawn as above, without the gap after the last byte.
int glyph_text_width(const std::string& text, int sx, GlyphSet set = font_glyph);
