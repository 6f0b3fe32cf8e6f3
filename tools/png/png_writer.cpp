// PNG encoding: signature, IHDR, one IDAT from zlib, IEND; CRCs from zlib.
#include "png/png_writer.h"

#include <zlib.h>

#include <cstdio>

// Builds an RGB PNG in memory and saves it with one fwrite. write_png unpacks Pixels into plain
// bytes and hands them to write_png_rgb, which puts a filter byte before each row, deflates the
// result and wraps it in chunks. put32 writes lengths, sizes and CRCs high byte first, so 640
// becomes 00 00 02 80.
static void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

static void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC takes in the four type bytes and the data, not the length before start.
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb)
{
    const size_t row_bytes = 3 * static_cast<size_t>(width);
    std::vector<uint8_t> raw;
    // One filter byte a row: 80 x 50 pixels give 50 * 241 = 12050 bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + row_bytes));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type: none
        const uint8_t* row = rgb + static_cast<size_t>(y) * row_bytes;
        raw.insert(raw.end(), row, row + row_bytes);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    // packed_size goes in as the buffer's capacity and comes back as the bytes used, hence the
    // resize.
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter set 0, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered bytes may fail only at that flush.
    return std::fclose(f) == 0 && ok;
}

bool write_png(const std::string& path, int width, int height, const std::vector<Pixel>& pixels)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        Pixel p = pixels[i];
        rgb.push_back(static_cast<uint8_t>(p));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p >> 16));
    }
    return write_png_rgb(path, width, height, rgb.data());
}
