// The recorder's command line: what to write (stills, video, sound, tables),
// at which frame rate, and how stills draw the cells (layout, cell size in pixels).
#pragma once

#include <string>
#include <vector>

#include "shell/frame_driver.h"
#include "shell/options.h"

// Frame rate and layout of --cast and --web unless --fps and --layout say otherwise.
constexpr int CAST_DEFAULT_FPS = 30;
constexpr LayoutChoice CAST_DEFAULT_LAYOUT = LayoutChoice::L1X2;

struct RecordOptions {
    int fps = 60;                   // CAST_DEFAULT_FPS with --cast or --web
    std::vector<MusicPosition> at;  // stills at these positions, sorted
    int every = 0;                  // and every N-th frame (0: none)
    std::string png_dir;
    bool pixels = false;            // stills of the frame before conversion
    LayoutChoice layout = LayoutChoice::L1X1;  // CAST_DEFAULT_LAYOUT with --cast or --web
    int cell_w = 8;                 // still pixels per cell
    int cell_h = 12;
    std::string video;
    std::string wav;
    std::string cast;               // asciicast v2 of the presented frames
    std::string web_dir;            // a web page playing the cast with the music
    bool bench = false;
    bool summary = false;
};

extern const char* RECORD_USAGE;

// Fills *out from argv[1..argc); "ascii" is skipped (see ascii_requested).
// Returns false with a one-line reason in *error.
bool parse_record_options(int argc, char** argv, RecordOptions* out, std::string* error);
