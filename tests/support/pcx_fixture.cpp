// PCX fixture encoder and fixture pictures. Rows are encoded without padding
// and runs may cross row ends, which the show's decoder reads as one stream.
#include "support/pcx_fixture.h"

#include <stdexcept>
#include <unordered_map>

#include "shell/numeric.h"

constexpr int PCX_MAX_RUN = 63;

std::vector<uint8_t> make_pcx(int w, int h, const std::vector<Pixel>& rgb)
{
    if (w < 1 || h < 1 || w > 65536 || h > 65536 ||
        rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        throw std::invalid_argument("make_pcx: size does not match the pixel count");
    }
    std::unordered_map<Pixel, uint8_t> index_of;
    std::vector<Pixel> palette;
    std::vector<uint8_t> indices;
    indices.reserve(rgb.size());
    for (Pixel p : rgb) {
        Pixel colour = p & 0xffffffu;
        auto it = index_of.find(colour);
        if (it == index_of.end()) {
            if (palette.size() == 256) {
                throw std::invalid_argument("make_pcx: more than 256 distinct colours");
            }
            it = index_of.emplace(colour, static_cast<uint8_t>(palette.size())).first;
            palette.push_back(colour);
        }
        indices.push_back(it->second);
    }

    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // RLE
    out[3] = 8;   // bits per pixel
    out[8] = static_cast<uint8_t>((w - 1) & 0xff);
    out[9] = static_cast<uint8_t>((w - 1) >> 8);
    out[10] = static_cast<uint8_t>((h - 1) & 0xff);
    out[11] = static_cast<uint8_t>((h - 1) >> 8);
    out[65] = 1;  // planes
    out[66] = static_cast<uint8_t>(w & 0xff);
    out[67] = static_cast<uint8_t>((w >> 8) & 0xff);
    out[68] = 1;  // palette is colour

    size_t i = 0;
    while (i < indices.size()) {
        uint8_t v = indices[i];
        size_t run = 1;
        while (i + run < indices.size() && indices[i + run] == v && run < PCX_MAX_RUN) {
            ++run;
        }
        if (run > 1 || v >= 192) {
            out.push_back(static_cast<uint8_t>(192 + run));
        }
        out.push_back(v);
        i += run;
    }

    out.push_back(12);
    for (int k = 0; k < 256; ++k) {
        Pixel c = k < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(k)] : 0;
        out.push_back(static_cast<uint8_t>(c & 0xff));
        out.push_back(static_cast<uint8_t>((c >> 8) & 0xff));
        out.push_back(static_cast<uint8_t>((c >> 16) & 0xff));
    }
    return out;
}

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
            int level = x < 10 ? 0 : (x >= 70 ? 255 : (x - 10) * 255 / 60);
            out[static_cast<size_t>(y) * w + x] = make_pixel(level, level, level);
        }
    }
    return out;
}

uint64_t pixels_hash(const Pixel* pixels, int n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < n; ++i) {
        for (int b = 0; b < 4; ++b) {
            h ^= (pixels[i] >> (8 * b)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}
