// PCX decoding: header size fields at offset 8, RLE data from offset 128,
// palette in the last 768 bytes. Bytes 193..255 start a run of (v - 192);
// 0xC0 is the literal index 192. Runs continue across scan lines.
#include "gfx2d/pcx.h"

#include <algorithm>
#include <new>

#include "core/asset_path.h"
#include "core/globals.h"
#include "core/load_errors.h"

constexpr size_t PCX_HEADER_SIZE = 128;
constexpr size_t PCX_PALETTE_SIZE = 768;

// The width and height a PCX header claims. False with a reason when the bytes
// are too short for a header and palette.
static bool pcx_header_size(const uint8_t* data, size_t size, int* width, int* height, std::string* error)
{
    if (size < PCX_HEADER_SIZE + PCX_PALETTE_SIZE) {
        *error = "too short for a PCX header and palette (" + std::to_string(size) + " bytes)";
        return false;
    }
    // Xmin and Ymin are taken as 0: width = Xmax + 1, height = Ymax + 1.
    *width = data[8] + 256 * data[9] + 1;
    *height = data[10] + 256 * data[11] + 1;
    return true;
}

bool decode_pcx(const uint8_t* data, size_t size, Pixel* palette, PcxImage* image,
                std::string* error)
{
    int width = 0;
    int height = 0;
    if (!pcx_header_size(data, size, &width, &height, error)) {
        return false;
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);

    // Two bytes encode at most 63 pixels: a larger claim is damage, not a picture
    // (and would ask for gigabytes).
    if (count > 63 * ((size - PCX_HEADER_SIZE) / 2 + 1)) {
        *error = "claims " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, more than its " + std::to_string(size) + " bytes can hold";
        return false;
    }

    const uint8_t* pal = data + size - PCX_PALETTE_SIZE;
    for (int i = 0; i < 256; ++i) {
        palette[i] = static_cast<Pixel>(pal[3 * i]) | (static_cast<Pixel>(pal[3 * i + 1]) << 8) |
                     (static_cast<Pixel>(pal[3 * i + 2]) << 16);
    }

    image->width = width;
    image->height = height;
    image->pixels.assign(count, 0);

    // The encoded stream ends where the file ends; the palette bytes are read as
    // data if the stream runs into them, as a plain reader would.
    size_t pos = PCX_HEADER_SIZE;
    size_t written = 0;
    while (written < count) {
        if (pos >= size) {
            *error = "pixel data ends after " + std::to_string(written) + " of " +
                     std::to_string(count) + " pixels";
            return false;
        }
        uint8_t v = data[pos++];
        if (v < 193) {
            image->pixels[written++] = palette[v];
            continue;
        }
        if (pos >= size) {
            *error = "pixel data ends inside a run after " + std::to_string(written) + " of " +
                     std::to_string(count) + " pixels";
            return false;
        }
        Pixel colour = palette[data[pos++]];
        size_t run = v - 192u;
        for (size_t k = 0; k < run && written < count; ++k) {  // a run past the end is cut
            image->pixels[written++] = colour;
        }
    }
    return true;
}

bool decode_pcx_sized(const uint8_t* data, size_t size, int width, int height, Pixel* palette,
                      PcxImage* image, std::string* error)
{
    int claimed_width = 0;
    int claimed_height = 0;
    if (!pcx_header_size(data, size, &claimed_width, &claimed_height, error)) {
        return false;
    }
    if (claimed_width != width || claimed_height != height) {
        *error = "is " + std::to_string(claimed_width) + " x " + std::to_string(claimed_height) +
                 ", needs " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    try {
        return decode_pcx(data, size, palette, image, error);
    } catch (const std::bad_alloc&) {
        *error = "out of memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
}

Pixel* load_pcx(const char* name, int width, int height)
{
    std::string path = data_path(name);
    Pixel* result = new Pixel[static_cast<size_t>(width) * height]();

    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_regular_file(path.c_str(), PICTURE_FILE, &bytes, &error)) {
        report_unopenable_picture(path, error);
        return result;
    }
    if (g_pcx_palette == nullptr) {
        g_pcx_palette = new Pixel[256]();
    }

    PcxImage image;
    if (!decode_pcx_sized(bytes.data(), bytes.size(), width, height, g_pcx_palette, &image, &error)) {
        report_asset_error(path, error);
        return result;
    }
    std::copy(image.pixels.begin(), image.pixels.end(), result);
    return result;
}
