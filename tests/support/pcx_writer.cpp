// Fixture pictures to palette indices, then the generator's PCX encoder.
#include "support/pcx_writer.h"

#include <unordered_map>

#include <gtest/gtest.h>

#include "assetgen/pcx_writer.h"

// Turns a colour picture into palette indices in one pass, then hands both to the encoder overload
// that takes indices. A map gives each new colour the next free index, while the palette vector
// keeps the colours in that same order.
std::vector<uint8_t> encode_pcx(int w, int h, const std::vector<Pixel>& rgb)
{
    if (w < 1 || h < 1 || rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        ADD_FAILURE() << "encode_pcx: " << w << " x " << h << " does not match " << rgb.size()
                      << " pixels";
        return {};
    }
    std::unordered_map<Pixel, uint8_t> index_of;
    std::vector<Pixel> palette;
    std::vector<uint8_t> indices(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const Pixel p = rgb[i] & 0x00ffffffu;
        auto it = index_of.find(p);
        if (it == index_of.end()) {
            // Checked before adding, so an index never exceeds 255 and the cast to a byte loses
            // nothing.
            if (palette.size() == 256) {
                ADD_FAILURE() << "encode_pcx: more than 256 colours";
                return {};
            }
            it = index_of.emplace(p, static_cast<uint8_t>(palette.size())).first;
            palette.push_back(p);
        }
        indices[i] = it->second;
    }
    palette.resize(256, 0);
    return encode_pcx(w, h, indices, palette);
}
