// Fixture pictures for the picture-heavy scene tests.
#include "support/pcx_fixture.h"

#include "core/numeric.h"

// Computes synthetic pictures from pixel coordinates alone, so equal arguments give equal pixels.
// In the coloured picture, green and blue depend only on the red value and the seed, which caps
// the number of colours at 256.
std::vector<Pixel> fixture_picture(int w, int h, int seed)
{
    std::vector<Pixel> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int i = (3 * x + 17 * y + ((x * y) >> 5) + 29 * seed) & 255;
            out[static_cast<size_t>(y) * w + x] =
                make_pixel(i, (5 * i + 40 * seed) & 255, (11 * i + 3 + seed) & 255);
        }
    }
    return out;
}

std::vector<Pixel> fixture_mask(int w, int h)
{
    std::vector<Pixel> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Integer division rounds down: column 40 gives 30 * 255 / 60 = 127.
            int level = x < 10 ? 0 : (x >= 70 ? 255 : (x - 10) * 255 / 60);
            out[static_cast<size_t>(y) * w + x] = make_pixel(level, level, level);
        }
    }
    return out;
}
