// Fuzz target: the text loader and the text writer. Each input becomes
// data/text2.txt in a temporary directory; every 105-byte page of what
// load_text keeps is drawn at a few times and pen positions. The font is a
// 10 x 215 buffer made here (load_font is not under test).
#include <cstddef>
#include <cstdint>

#include "core/load_errors.h"
#include "core/numeric.h"
#include "core/types.h"
#include "fuzz_dir.h"
#include "gfx2d/text_writer.h"

namespace {

Pixel* g_fuzz_frame = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enter_fuzz_dir();
    g_font = new Pixel[10 * 215];
    for (int i = 0; i < 10 * 215; ++i) {
        const int v = (i * 37) & 255;
        g_font[i] = make_pixel(v, v, v);
    }
    g_fuzz_frame = new Pixel[FRAME_SIZE]();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_fuzz_file("text2.txt", data, size);
    clear_asset_errors();
    load_text();
    if (g_text == nullptr || g_text[g_text_size] != 0) {
        std::abort();
    }
    const size_t kept = g_text_size > static_cast<size_t>(TEXT_PAGES) * TEXT_PAGE_BYTES
                            ? g_text_size
                            : static_cast<size_t>(TEXT_PAGES) * TEXT_PAGE_BYTES;
    static const float times[] = {0.0f, 1.0f, 2.5f, 7.3f, 37.5f, 400.0f};
    static const int32_t pens[][2] = {{2, 9}, {-7, -3}, {76, 47}};
    for (size_t start = 0; start < kept; start += TEXT_PAGE_BYTES) {
        for (float t : times) {
            for (const auto& pen : pens) {
                draw_text(g_text + start, pen[0], pen[1], g_fuzz_frame, t);
            }
        }
    }
    return 0;
}
