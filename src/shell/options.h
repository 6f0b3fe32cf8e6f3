// The show's command line: the word "ascii" anywhere, and GNU-style options
// for what a terminal needs beyond it (pacing, layout, colours, shades,
// window size, help, version). An argument starting with '-' that is none of
// them is an error; other words are ignored, as the show always did.
#pragma once

#include <string>

#include "core/room.h"
#include "textmode/layout.h"

constexpr int DEFAULT_FPS = 60;
constexpr int MAX_FPS = 1000;

struct ShowOptions {
    bool ascii = false;           // "ascii" given: the grey glyph converter
    int fps = DEFAULT_FPS;        // frames presented per second at most; 0 = unpaced
    LayoutChoice layout = LayoutChoice::AUTO;
    ConsoleSettings console;      // --color, --shades, --resize
    bool mute = false;            // --mute: no sound device, the clock from the wall clock
    bool colour_given = false;    // --color was given (NO_COLOR then has no say)
    bool help = false;            // --help or -h
    bool version = false;         // --version
};

// True when any argument, the program name included, is exactly "ascii".
bool ascii_requested(int argc, char** argv);

// Fills *out from argv[0..argc). Returns false with a one-line message in
// *error (no program name, no newline) for an option with a bad or missing
// value, or for an argument that starts with '-' and is no option ("unknown
// option --bogus"); "--" ends the options, and every word after it is ignored.
bool parse_show_options(int argc, char** argv, ShowOptions* out, std::string* error);

// Whether NO_COLOR (its value, null when unset) turns the show grey, as
// "ascii" does: set and not empty (no-color.org), and no --color given.
bool no_color_applies(const ShowOptions& options, const char* no_color);

// The --help text, ending in a newline.
const char* show_usage();

// The program's version, from the build ("1.1.0").
const char* show_version();

// The name --layout takes for a choice ("1x2"), or "auto".
const char* layout_name(LayoutChoice layout);

// The name --color takes for a choice ("256"), or "auto".
const char* colour_name(ColourChoice colour);
