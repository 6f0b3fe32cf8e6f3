// Command-line parsing for the show. Values are checked before anything loads;
// a bad one, or an unknown option, is a one-line error and exit status 2 (see
// startup.cpp).
#include "shell/options.h"

#include <cstdlib>
#include <cstring>

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "unknown"
#endif

static const struct {
    const char* name;
    LayoutChoice layout;
} LAYOUT_NAMES[] = {
    {"1x1", LayoutChoice::L1X1},
    {"2x1", LayoutChoice::L2X1},
    {"1x2", LayoutChoice::L1X2},
    {"2x2", LayoutChoice::L2X2},
    {"auto", LayoutChoice::AUTO},
};

static const struct {
    const char* name;
    ColourChoice colour;
} COLOUR_NAMES[] = {
    {"auto", ColourChoice::AUTO},
    {"palette", ColourChoice::PALETTE},
    {"rgb", ColourChoice::RGB},
    {"256", ColourChoice::CUBE256},
    {"16", ColourChoice::ANSI16},
};

const char* colour_name(ColourChoice colour)
{
    for (const auto& entry : COLOUR_NAMES) {
        if (entry.colour == colour) {
            return entry.name;
        }
    }
    return "auto";
}

const char* layout_name(LayoutChoice layout)
{
    for (const auto& entry : LAYOUT_NAMES) {
        if (entry.layout == layout) {
            return entry.name;
        }
    }
    return "auto";
}

// A whole decimal number in [low, high]; no sign, no spaces, no trailing text.
static bool parse_int_in(const char* text, int low, int high, int* out)
{
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < low || v > high) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// "--name VALUE" or "--name=VALUE": returns the value (null when missing) and
// moves *i past it; returns null and leaves *matched false for other arguments.
static const char* option_value(const char* name, int argc, char** argv, int* i, bool* matched)
{
    const char* arg = argv[*i];
    size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0) {
        *matched = false;
        return nullptr;
    }
    if (arg[len] == '=') {
        *matched = true;
        return arg + len + 1;
    }
    if (arg[len] != '\0') {
        *matched = false;  // "--fpsx" is some other word
        return nullptr;
    }
    *matched = true;
    if (*i + 1 >= argc) {
        return nullptr;
    }
    *i += 1;
    return argv[*i];
}

bool ascii_requested(int argc, char** argv)
{
    bool found = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "ascii") == 0) {
            found = true;
        }
    }
    return found;
}

bool parse_show_options(int argc, char** argv, ShowOptions* out, std::string* error)
{
    *out = ShowOptions{};
    out->ascii = ascii_requested(argc, argv);
    bool options_end = false;  // after "--" every word is a word, whatever it starts with
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "ascii") == 0 || options_end) {
            continue;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            options_end = true;
            continue;
        }
        bool matched = false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out->help = true;
            continue;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            out->version = true;
            continue;
        }
        const char* value = option_value("--fps", argc, argv, &i, &matched);
        if (matched) {
            if (!parse_int_in(value, 0, MAX_FPS, &out->fps)) {
                *error = std::string("--fps takes a whole number from 0 (unpaced) to 1000, not '") +
                         (value ? value : "") + "'";
                return false;
            }
            continue;
        }
        value = option_value("--layout", argc, argv, &i, &matched);
        if (matched) {
            bool known = false;
            for (const auto& entry : LAYOUT_NAMES) {
                if (value != nullptr && std::strcmp(value, entry.name) == 0) {
                    out->layout = entry.layout;
                    known = true;
                }
            }
            if (!known) {
                *error = std::string("--layout takes 1x1, 2x1, 1x2, 2x2 or auto, not '") +
                         (value ? value : "") + "'";
                return false;
            }
            continue;
        }
        value = option_value("--color", argc, argv, &i, &matched);
        if (matched) {
            bool known = false;
            for (const auto& entry : COLOUR_NAMES) {
                if (value != nullptr && std::strcmp(value, entry.name) == 0) {
                    out->console.colour = entry.colour;
                    out->colour_given = true;
                    known = true;
                }
            }
            if (!known) {
                *error = std::string("--color takes auto, palette, rgb, 256 or 16, not '") +
                         (value ? value : "") + "'";
                return false;
            }
            continue;
        }
        value = option_value("--shades", argc, argv, &i, &matched);
        if (matched) {
            if (value != nullptr && std::strcmp(value, "glyph") == 0) {
                out->console.shades = ShadeChoice::GLYPH;
            } else if (value != nullptr && std::strcmp(value, "blend") == 0) {
                out->console.shades = ShadeChoice::BLEND;
            } else if (value != nullptr && std::strcmp(value, "auto") == 0) {
                out->console.shades = ShadeChoice::AUTO;
            } else {
                *error = std::string("--shades takes auto, glyph or blend, not '") + (value ? value : "") + "'";
                return false;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--resize") == 0) {
            out->console.resize = true;
            continue;
        }
        if (std::strcmp(argv[i], "--mute") == 0) {
            out->mute = true;
            continue;
        }
        if (argv[i][0] == '-') {
            *error = std::string("unknown option ") + argv[i];
            return false;
        }
        // Other words are ignored without a message, as the show always did.
    }
    const ColourChoice colour = out->console.colour;
    if (out->console.shades == ShadeChoice::BLEND && colour != ColourChoice::AUTO &&
        colour != ColourChoice::RGB) {
        *error = std::string("--shades blend needs 24-bit colour: --color rgb or auto, not ") +
                 colour_name(colour);
        return false;
    }
    return true;
}

bool no_color_applies(const ShowOptions& options, const char* no_color)
{
    return !options.colour_given && no_color != nullptr && no_color[0] != '\0';
}

const char* show_version()
{
    return TAVRIN_VERSION;
}

const char* show_usage()
{
    return "usage: tavrin [ascii] [--fps N] [--layout 1x1|2x1|1x2|2x2|auto]\n"
           "              [--color auto|palette|rgb|256|16] [--shades auto|glyph|blend]\n"
           "              [--resize] [--mute] [--help] [--version]\n"
           "\n"
           "A real-time audiovisual demo for the text terminal: one tracker module and\n"
           "twelve scenes locked to it, drawn as colour shade cells, 3 min 15 s long.\n"
           "\n"
           "  ascii          grey printable characters instead of colour shade cells\n"
           "                 (also when NO_COLOR is set and not empty, unless --color\n"
           "                 is given)\n"
           "  --fps N        present at most N frames a second (1-1000, default 60);\n"
           "                 0 runs as fast as the terminal takes them\n"
           "  --layout L     how picture pixels map to cells (default: chosen from the\n"
           "                 window and its cell shape):\n"
           "                   1x1  one pixel per cell, 80 x 50 cells\n"
           "                   2x1  one pixel per two cells side by side, 160 x 50\n"
           "                   1x2  one cell per two pixels stacked, 80 x 25\n"
           "                   2x2  one cell per 2 x 2 pixels, 40 x 25\n"
           "                 a window one or two rows short shows the 25-row layouts\n"
           "                 with as many pixel rows cut at the top and at the bottom\n"
           "  --color C      how colours reach the terminal (default: auto):\n"
           "                   auto     the palette where the terminal takes it, else\n"
           "                            24-bit (COLORTERM=truecolor), else 256 colours\n"
           "                            (TERM *256color), else the terminal's own 16\n"
           "                   palette  palette entries 0-15 set to the show's colours\n"
           "                   rgb      24-bit colour, exact\n"
           "                   256      the nearest of the 256 colours\n"
           "                   16       the terminal's own 16 colours\n"
           "  --shades S     how shade cells are drawn (default: auto):\n"
           "                   auto   blended where the terminal is recognised as one\n"
           "                          that draws them from its font (xterm, urxvt, st,\n"
           "                          mlterm, zutty, qterminal), else glyphs\n"
           "                   glyph  the font's shade characters\n"
           "                   blend  each shade cell as its mixed colour (24-bit)\n"
           "  --resize       ask the window for 80 x 50 cells (and its size back at exit)\n"
           "  --mute         open no sound device; the show keeps time by the clock\n"
           "  -h, --help     this text\n"
           "  --version      the version\n"
           "\n"
           "Keys: Esc or q ends the show; Ctrl+C ends it too, Ctrl+Z suspends it.\n"
           "TERM=dumb is refused: such a terminal cannot place the cursor.\n"
           "Data: ./data in the current folder when it exists, else the installed\n"
           "data folder beside the program (../share/tavrin/data).\n"
           "Exit status: 0 after the end of the music, Esc or q; 1 after Ctrl+C, a signal,\n"
           "a lost terminal or none, a missing or bad asset, or an audio error;\n"
           "2 for a bad or unknown option.\n";
}
