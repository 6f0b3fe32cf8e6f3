// PCX fixture encoder.
#include "support/pcx_writer.h"

#include <unordered_map>

#include <gtest/gtest.h>

static void put16(std::vector<uint8_t>& out, size_t at, int v)
{
    out[at] = static_cast<uint8_t>(v & 0xff);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

std::vector<uint8_t> encode_pcx(int w, int h, const std::vector<Pixel>& rgb)
{
    EXPECT_EQ(rgb.size(), static_cast<size_t>(w) * static_cast<size_t>(h)) << "encode_pcx: size";
    std::unordered_map<Pixel, uint8_t> index_of;
    std::vector<Pixel> palette;
    std::vector<uint8_t> indices(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const Pixel p = rgb[i] & 0x00ffffffu;
        auto it = index_of.find(p);
        if (it == index_of.end()) {
            if (palette.size() == 256) {
                ADD_FAILURE() << "encode_pcx: more than 256 colours";
                return {};
            }
            it = index_of.emplace(p, static_cast<uint8_t>(palette.size())).first;
            palette.push_back(p);
        }
        indices[i] = it->second;
    }

    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version 3.0 with palette
    out[2] = 1;   // RLE
    out[3] = 8;   // bits per pixel
    put16(out, 8, w - 1);
    put16(out, 10, h - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 1;  // planes
    put16(out, 66, w);  // bytes per line: exactly the width, no padding
    put16(out, 68, 1);  // colour palette

    for (int y = 0; y < h; ++y) {
        const uint8_t* line = indices.data() + static_cast<size_t>(y) * w;
        int x = 0;
        while (x < w) {
            const uint8_t v = line[x];
            int run = 1;
            while (x + run < w && run < 63 && line[x + run] == v) {
                ++run;
            }
            if (run > 1 || v >= 0xC0) {
                out.push_back(static_cast<uint8_t>(0xC0 | run));
            }
            out.push_back(v);
            x += run;
        }
    }
    out.push_back(0x0C);  // palette marker
    for (int i = 0; i < 256; ++i) {
        const Pixel p = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.push_back(static_cast<uint8_t>(p & 0xff));
        out.push_back(static_cast<uint8_t>((p >> 8) & 0xff));
        out.push_back(static_cast<uint8_t>((p >> 16) & 0xff));
    }
    return out;
}
