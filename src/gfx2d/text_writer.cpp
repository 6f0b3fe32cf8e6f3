// Bitmap text writer. g_font is 10 x 215 (glyph n at rows 5n..5n+4, columns
// 0..4, intensity in red); g_text is the whole of "data/text2.txt" plus zero
// bytes, at least seven 105-byte pages long. Glyphs add into the frame as
// one array: a column past 79 lands at the start of the next row.
#include "gfx2d/text_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/asset_path.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/pcx.h"

Pixel* g_font = nullptr;
uint8_t* g_text = nullptr;
size_t g_text_size = 0;

constexpr int FONT_W = 10;
constexpr int FONT_H = 215;  // 43 glyphs of 5 rows
constexpr int GLYPH_SIZE = 5;
constexpr uint8_t FIRST_GLYPH = 0x30;  // '0'
constexpr uint8_t LAST_GLYPH = 0x5A;   // 'Z'
constexpr int LINE_CHARS = 19;
constexpr int LINE_BREAK_BYTES = 2;  // CR LF
constexpr int PAGE_LINES = 5;
constexpr int LINE_PITCH = 6;  // rows from one line's top to the next

static const char* const TEXT_NAME = "text2.txt";

void load_font()
{
    delete[] g_font;
    g_font = load_pcx("font.pcx", FONT_W, FONT_H);
}

// Keeps the file's bytes, padded with zero bytes to at least seven pages and
// always followed by one zero byte, so a page never reads past the buffer.
static void set_text(const std::vector<uint8_t>& bytes)
{
    const size_t pages_size = static_cast<size_t>(TEXT_PAGES) * TEXT_PAGE_BYTES;
    const size_t size = (bytes.size() > pages_size ? bytes.size() : pages_size) + 1;
    delete[] g_text;
    g_text = new uint8_t[size]();
    if (!bytes.empty()) {
        std::memcpy(g_text, bytes.data(), bytes.size());
    }
    g_text_size = bytes.size();
}

void load_text()
{
    const std::string path = data_path(TEXT_NAME);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_regular_file(path.c_str(), TEXT_FILE, &bytes, &error)) {
        report_asset_error(path, error);
        bytes.clear();
        set_text(bytes);
        return;
    }
    const size_t needed = static_cast<size_t>(TEXT_PAGES) * TEXT_PAGE_BYTES;
    if (bytes.size() < needed) {
        report_asset_error(path, "is " + std::to_string(bytes.size()) + " bytes, needs " +
                                     std::to_string(needed) + " (seven pages of 105)");
    }
    set_text(bytes);
}

// Pixels the pen moves after a byte, drawn or not.
static int char_advance(uint8_t b)
{
    switch (b) {
    case '0': case 'M': case 'Q': case 'W': return 6;
    case '1': return 3;
    case 'G': case 'N': case 'O': return 5;
    default: return 4;
    }
}

// Adds glyph b at intensity a (0..1) with its top-left corner at frame index
// at (row x 80 + column). The frame is one array: a column past 79 runs on at
// the start of the next row. Only pixels outside the whole frame are dropped.
static void draw_glyph(uint8_t b, int64_t at, Pixel* frame, double a)
{
    const Pixel* glyph = g_font + (GLYPH_SIZE * (b - FIRST_GLYPH)) * FONT_W;
    for (int r = 0; r < GLYPH_SIZE; ++r) {
        for (int c = 0; c < GLYPH_SIZE; ++c) {
            const int64_t k = at + r * FRAME_W + c;
            if (k < 0 || k >= FRAME_SIZE) {
                continue;
            }
            const int v = static_cast<int>(pixel_r(glyph[r * FONT_W + c]) * a);
            if (v > 0) {
                frame[k] = add_saturate(frame[k], make_pixel(v, v, v));
            }
        }
    }
}

void draw_text(const uint8_t* text, int32_t x0, int32_t y0, Pixel* frame, float t)
{
    // A page is 105 bytes and the writer stops after its fifth line, so the
    // length only matters up to one byte past the page.
    int32_t len = 0;
    while (len <= TEXT_PAGE_BYTES && text[len] != 0) {
        ++len;
    }
    // Bytes up to index cut vanish; the cut moves 19 bytes per half unit of t.
    int32_t cut = wrap_sub(trunc_i32(static_cast<double>(t) + t), 70);
    if (cut < 0) {
        cut = 0;
    }
    cut = wrap_mul(cut, LINE_CHARS);

    const double fade_in_gap = static_cast<double>(0.3f);
    int64_t top = y0;
    int64_t pen = x0;
    int chars = 0;
    int lines = 0;
    for (int32_t i = 0; i < len - 1; ++i) {
        const uint8_t b = text[i];
        // Strictly greater: while cut is 0 the byte at index 0 never shows.
        if (b >= FIRST_GLYPH && b <= LAST_GLYPH && i > cut) {
            float a = static_cast<float>(t - fade_in_gap * i);
            if (a > 1.0f) {
                a = 1.0f;
            }
            if (a < 0.0f) {
                a = 0.0f;
            }
            draw_glyph(b, top * FRAME_W + pen, frame, a);
        }
        pen += char_advance(b);
        if (++chars == LINE_CHARS) {
            top += LINE_PITCH;
            pen = x0;
            i += LINE_BREAK_BYTES;  // the 20th and 21st bytes are never looked at
            chars = 0;
            if (++lines >= PAGE_LINES) {
                break;
            }
        }
    }
}
