// The generated pictures and text as data: used by the writers, the contact
// sheet and the tests. Pixels are RGB (red bits 0-7), row-major.
#pragma once

#include <string>
#include <vector>

#include "assetgen/pcx_writer.h"
#include "core/types.h"

// One picture as the show needs it: file name, size and RGB pixels.
struct PictureAsset {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width * height, row-major
    PcxOptions options;
};

// Every picture of data/, in a fixed order.
std::vector<PictureAsset> make_pictures();

// The closing text: seven pages of five 19-character lines, CR LF after each line.
std::string closing_text();

// Contact sheet of the pictures in dir: each as RGB and as the colour
// converter shows it in 8 x 12 cells. Returns false if it cannot be written.
bool write_sheet(const std::string& png_path, const std::string& dir);
