// The asset generator: writes every file of data/ deterministically.
// Each writer returns false after printing what went wrong.
#pragma once

#include <string>
#include <vector>

#include "assetgen/pcx_writer.h"
#include "shell/types.h"

bool write_pictures(const std::string& dir);  // every .pcx
bool write_models(const std::string& dir);    // the .3ds files and the room text model
bool write_text(const std::string& dir);      // text2.txt
bool write_music(const std::string& dir);     // tavrin.mo3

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
