// Fuzz target: the PCX decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx2d/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pixel palette[256];
    PcxImage image;
    std::string error;
    if (decode_pcx(data, size, palette, &image, &error)) {
        volatile Pixel sink = image.pixels.empty() ? 0 : image.pixels.back();
        (void)sink;
    }
    // As a loader asks: the header must claim the picture's own size.
    PcxImage sized;
    if (decode_pcx_sized(data, size, 80, 50, palette, &sized, &error)) {
        volatile Pixel sink = sized.pixels.back();
        (void)sink;
    }
    return 0;
}
