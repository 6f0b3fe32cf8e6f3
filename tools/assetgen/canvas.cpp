// Drawing helpers, the seeded generator, tiling noise and the glyph set.
#include "assetgen/canvas.h"

#include <cmath>

// Colours stay floating point while pictures are built; to_pixels rounds and packs them at the
// end. The noise keeps no state: tile_fbm adds octaves of tile_noise, which blends hashed lattice
// corners, so equal arguments give equal values. Rng does carry state, so its results depend on
// the order of calls. Text is drawn and measured through a lookup that returns five row strings or
// null.
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The edges must differ, since their distance is the divisor. With e0 above e1 the ramp falls:
// edges 10 and 0 at x 2.5 give t 0.75 and a result of about 0.84.
float smoothstep(float e0, float e1, float x)
{
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

static uint8_t channel_byte(float v)
{
    if (!(v > 0)) return 0;  // also catches NaN
    // Tested before rounding, so large values and infinity never reach the narrowing cast.
    if (v >= 255) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

std::vector<Pixel> to_pixels(const Image& image)
{
    std::vector<Pixel> out(image.px.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const Rgb& c = image.px[i];
        // Red takes the low byte: channels 1, 2, 3 pack to 0x030201. The casts widen each byte to
        // Pixel before it is shifted.
        out[i] = channel_byte(c.r) | (static_cast<Pixel>(channel_byte(c.g)) << 8) |
                 (static_cast<Pixel>(channel_byte(c.b)) << 16);
    }
    return out;
}

uint32_t Rng::next()
{
    // The state must not be zero: the three shifts would keep it there and every draw would be 0.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // The product is not stored back; it only scrambles the output, whose upper half is the better
    // mixed.
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216. Converting all 32 bits
// could round up to 1.
float Rng::unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

// Takes one draw per call, so an added or removed call shifts all later values of the stream.
float Rng::range(float lo, float hi) { return lo + (hi - lo) * unit(); }

static float lattice_value(int i, int j, uint32_t seed)
{
    // Unsigned arithmetic makes the overflow wrap in a defined way.
    uint32_t h = static_cast<uint32_t>(i) * 0x8DA6B343u ^ static_cast<uint32_t>(j) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) * (1.0f / 16777215.0f);
}

float tile_noise(float x, float y, int period, uint32_t seed)
{
    // Floor, not truncation, keeps the fraction in range below zero: x -0.25 gives cell -1 and
    // fraction 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    // Eased weights have zero slope at both cell edges, so neighbouring cells join without a
    // crease.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The second remainder handles negative indices: with period 4, -1 becomes 3 and 4 becomes 0.
    // The period must be positive.
    auto cell = [&](int i, int j) { return lattice_value(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    float a = cell(ix, iy), b = cell(ix + 1, iy), c = cell(ix, iy + 1), d = cell(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float tile_fbm(float u, float v, int base, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    int period = base;
    for (int k = 0; k < octaves; ++k) {
        // Coordinates and period grow together, so each octave still repeats at whole u and v. The
        // seed offset keeps octaves from sharing corner values.
        sum += amp * tile_noise(u * period, v * period, period, seed + 101u * k);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    // Dividing by the summed weights keeps the range at 0..1; two octaves give 0.75. At least one
    // octave is needed, or this is 0/0.
    return sum / norm;
}

// Ink widths fit the pen advances: 0 M Q W five, G N O four, 1 two, the rest three.
const char* const GLYPHS[43][5] = {
    {".###.", "#..##", "#.#.#", "##..#", ".###."},  // 0
    {".#", "##", ".#", ".#", ".#"},                 // 1
    {"###", "..#", "###", "#..", "###"},            // 2
    {"###", "..#", ".##", "..#", "###"},            // 3
    {"#.#", "#.#", "###", "..#", "..#"},            // 4
    {"###", "#..", "###", "..#", "###"},            // 5
    {"###", "#..", "###", "#.#", "###"},            // 6
    {"###", "..#", ".#.", ".#.", ".#."},            // 7
    {"###", "#.#", "###", "#.#", "###"},            // 8
    {"###", "#.#", "###", "..#", "###"},            // 9
    {"...", ".#.", "...", ".#.", "..."},            // :
    {"...", ".#.", "...", ".#.", "#.."},            // ;
    {"..#", ".#.", "#..", ".#.", "..#"},            // <
    {"...", "###", "...", "###", "..."},            // =
    {"#..", ".#.", "..#", ".#.", "#.."},            // >
    {"###", "..#", ".##", "...", ".#."},            // ?
    {".##", "#.#", "#.#", "#..", ".##"},            // @
    {".#.", "#.#", "###", "#.#", "#.#"},            // A
    {"##.", "#.#", "##.", "#.#", "##."},            // B
    {".##", "#..", "#..", "#..", ".##"},            // C
    {"##.", "#.#", "#.#", "#.#", "##."},            // D
    {"###", "#..", "##.", "#..", "###"},            // E
    {"###", "#..", "##.", "#..", "#.."},            // F
    {".###", "#...", "#.##", "#..#", ".###"},       // G
    {"#.#", "#.#", "###", "#.#", "#.#"},            // H
    {"###", ".#.", ".#.", ".#.", "###"},            // I
    {"..#", "..#", "..#", "#.#", ".#."},            // J
    {"#.#", "#.#", "##.", "#.#", "#.#"},            // K
    {"#..", "#..", "#..", "#..", "###"},            // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"},  // M
    {"#..#", "##.#", "#.##", "#..#", "#..#"},       // N
    {".##.", "#..#", "#..#", "#..#", ".##."},       // O
    {"##.", "#.#", "##.", "#..", "#.."},            // P
    {".###.", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"##.", "#.#", "##.", "#.#", "#.#"},            // R
    {".##", "#..", ".#.", "..#", "##."},            // S
    {"###", ".#.", ".#.", ".#.", ".#."},            // T
    {"#.#", "#.#", "#.#", "#.#", "###"},            // U
    {"#.#", "#.#", "#.#", "#.#", ".#."},            // V
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"},  // W
    {"#.#", "#.#", ".#.", "#.#", "#.#"},            // X
    {"#.#", "#.#", ".#.", ".#.", ".#."},            // Y
    {"###", "..#", ".#.", "#..", "###"},            // Z
};

int glyph_advance(char c)
{
    switch (c) {
    case '0': case 'M': case 'Q': case 'W': return 6;
    case '1': return 3;
    case 'G': case 'N': case 'O': return 5;
    default: return 4;
    }
}

const char* const* font_glyph(char c)
{
    // Lowercase letters, spaces and bytes from 0x80 up fall outside the range whether char is
    // signed or not. 'A' is 0x41, so entry 17.
    return c >= 0x30 && c <= 0x5A ? GLYPHS[c - 0x30] : nullptr;
}

const char* const* logo_glyph(char c)
{
    // Static, because the returned pointer must outlive the call.
    static const char* const T[5] = {"#####", "..#..", "..#..", "..#..", "..#.."};
    static const char* const A[5] = {".###.", "#...#", "#####", "#...#", "#...#"};
    static const char* const V[5] = {"#...#", "#...#", "#...#", ".#.#.", "..#.."};
    static const char* const R[5] = {"####.", "#...#", "####.", "#..#.", "#...#"};
    static const char* const N[5] = {"#...#", "##..#", "#.#.#", "#..##", "#...#"};
    switch (c) {
    case 'T': return T;
    case 'A': return A;
    case 'V': return V;
    case 'R': return R;
    case 'N': return N;
    default: return font_glyph(c);
    }
}

int glyph_text_width(const std::string& text, int sx, GlyphSet set)
{
    int w = 0;
    for (char c : text) {
        const char* const* rows = set(c);
        // Must advance as draw_glyph_text does. The first row stands for the whole glyph, so all
        // its rows need equal length. "T1" in the font at sx 2 gives 8 + 6, less the final gap of
        // 2: 12.
        w += (rows ? static_cast<int>(std::char_traits<char>::length(rows[0])) + 1 : 4) * sx;
    }
    return text.empty() ? 0 : w - sx;
}
