// PNG writing through libpng.
#include "record/png_writer.h"

#include <cstdio>

#include <png.h>

// Encodes a packed 8-bit RGB picture, top row first, into a PNG one row at a time; rgb must hold
// width * height * 3 bytes.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by longjmp, so a failure in the calls below comes back here with a
    // nonzero setjmp.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        *error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, &rgb[static_cast<size_t>(y) * width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the file only now, so a full disk can first show as a failed close.
    bool ok = std::fclose(f) == 0;
    if (!ok) {
        *error = "cannot finish " + path;
    }
    return ok;
}
