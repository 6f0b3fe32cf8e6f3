// Command-line parsing for the show, by the rules of shell/arg_parse.h. Values
// are checked before anything loads; a bad one, or an unknown option, is a
// one-line error and exit status 2 (see startup.cpp).
#include "shell/options.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "shell/arg_parse.h"

#ifndef TAVRIN_VERSION
// Turns the command line into a ShowOptions, or into one error line at the first thing it cannot
// accept. split_args settles names, the switch in parse_show_options settles values, and a last
// check settles the one pair of options that can conflict. The name tables work both ways: parsing
// looks up text to get a choice, while colour_name and layout_name look up a choice to get its
// text. no_color_applies needs the parsed result, since it depends on whether --color was given.
#define TAVRIN_VERSION "unknown"
#endif

// Parsing and layout_name both read this table, but the --layout error and show_usage spell the
// names out again, so a new layout has to be added there too.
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

// The names are matched as text, "256" and "16" included, so "016" is refused. The --color error
// and show_usage repeat the list by hand.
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
    // Reached for a value that has no row in the table, so the caller gets a usable string rather
    // than null.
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

// Looks at the whole of argv, so the word counts wherever it stands, after "--" as well. The match
// is exact and case-sensitive: "ASCII" does not count. The scan knows nothing of options, so
// "--layout ascii" sets it too, though that command line then fails on the layout.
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

namespace {

// These values are indexes into SHOW_OPTIONS, because split_args reports an option by its place in
// the table. OPT_FPS is 3 and SHOW_OPTIONS[3] is "--fps"; inserting an entry in one list and not
// at the same place in the other would make the switch act on the wrong option.
enum ShowOption { OPT_HELP, OPT_HELP_SHORT, OPT_VERSION, OPT_FPS, OPT_LAYOUT, OPT_COLOR, OPT_SHADES, OPT_RESIZE, OPT_MUTE };

// The first flag says the option takes a value. The second is false throughout, so repeats are
// accepted and the last one wins: "--fps 30 --fps 60" gives 60.
const OptionSpec SHOW_OPTIONS[] = {
    {"--help", false, false},  {"-h", false, false},      {"--version", false, false},
    {"--fps", true, false},    {"--layout", true, false}, {"--color", true, false},
    {"--shades", true, false}, {"--resize", false, false}, {"--mute", false, false},
};

// A null value, from an option left without one at the end of the line, is shown as empty quotes:
// "--fps" alone ends its error with ", not ''".
std::string not_value(const char* value)
{
    return ", not '" + shown_value(value ? value : "") + "'";
}

}  // namespace

// Starts from the defaults and overwrites them option by option, so after a false return *out
// holds whatever was read before the error and is not a usable result. --help and --version just
// set a flag and parsing goes on: "--help --fps x" is still an error.
bool parse_show_options(int argc, char** argv, ShowOptions* out, std::string* error)
{
    *out = ShowOptions{};
    out->ascii = ascii_requested(argc, argv);
    std::vector<ArgItem> items;
    if (!split_args(argc, argv, SHOW_OPTIONS, std::size(SHOW_OPTIONS), &items, error)) {
        return false;
    }
    // Words ("ascii" among them) are ignored here, as the show always did.
    for (const ArgItem& item : items) {
        const char* value = item.value;
        // A word carries option -1, which matches no case and ends in the default branch.
        switch (item.option) {
        case OPT_HELP:
        case OPT_HELP_SHORT:
            out->help = true;
            break;
        case OPT_VERSION:
            out->version = true;
            break;
        case OPT_FPS:
            // parse_whole_number refuses null, so a value left out gets the same message as a bad
            // one. The message has the upper limit typed in, so it must change together with
            // MAX_FPS.
            if (!parse_whole_number(value, 0, MAX_FPS, &out->fps)) {
                *error = "--fps takes a whole number from 0 (unpaced) to 1000" + not_value(value);
                return false;
            }
            break;
        case OPT_LAYOUT: {
            // The loop cannot tell "not found" by the layout itself, since out->layout already
            // holds a default; known records it instead.
            bool known = false;
            for (const auto& entry : LAYOUT_NAMES) {
                if (value != nullptr && std::strcmp(value, entry.name) == 0) {
                    out->layout = entry.layout;
                    known = true;
                }
            }
            if (!known) {
                *error = "--layout takes 1x1, 2x1, 1x2, 2x2 or auto" + not_value(value);
                return false;
            }
            break;
        }
        case OPT_COLOR: {
            bool known = false;
            for (const auto& entry : COLOUR_NAMES) {
                if (value != nullptr && std::strcmp(value, entry.name) == 0) {
                    out->console.colour = entry.colour;
                    // Set for "auto" as well, so an explicit "--color auto" counts as a choice and
                    // keeps NO_COLOR from applying.
                    out->colour_given = true;
                    known = true;
                }
            }
            if (!known) {
                *error = "--color takes auto, palette, rgb, 256 or 16" + not_value(value);
                return false;
            }
            break;
        }
        case OPT_SHADES:
            // Each comparison checks for null first, as std::strcmp may not be given a null
            // pointer; a value left out falls through to the error.
            if (value != nullptr && std::strcmp(value, "glyph") == 0) {
                out->console.shades = ShadeChoice::GLYPH;
            } else if (value != nullptr && std::strcmp(value, "blend") == 0) {
                out->console.shades = ShadeChoice::BLEND;
            } else if (value != nullptr && std::strcmp(value, "auto") == 0) {
                out->console.shades = ShadeChoice::AUTO;
            } else {
                *error = "--shades takes auto, glyph or blend" + not_value(value);
                return false;
            }
            break;
        case OPT_RESIZE:
            out->console.resize = true;
            break;
        case OPT_MUTE:
            out->mute = true;
            break;
        default:
            break;
        }
    }
    // Checked once all options are read, because the two can come in either order and a later
    // --color replaces an earlier one: "--color 256 --shades blend" fails, but adding "--color
    // rgb" at the end makes it pass. AUTO is let through because the colour way is not settled yet
    // at this point.
    const ColourChoice colour = out->console.colour;
    if (out->console.shades == ShadeChoice::BLEND && colour != ColourChoice::AUTO &&
        colour != ColourChoice::RGB) {
        *error = std::string("--shades blend needs 24-bit colour: --color rgb or auto, not ") +
                 colour_name(colour);
        return false;
    }
    return true;
}

// no_color is the variable's value, null when it is not set. Just emptiness is tested, so
// NO_COLOR=0 applies as much as NO_COLOR=1, while an empty value counts as not set.
bool no_color_applies(const ShowOptions& options, const char* no_color)
{
    return !options.colour_given && no_color != nullptr && no_color[0] != '\0';
}

const char* show_version()
{
    // The macro is a string literal, either the one the build defines or "unknown", so the pointer
    // stays valid for the whole run and is not to be freed.
    return TAVRIN_VERSION;
}

const char* show_usage()
{
    // The adjacent literals join into one string, so each piece has to bring its own newline.
    // Option names, value lists, the fps range and the defaults are typed out here rather than
    // taken from the tables, so a change to an option must be repeated in this text.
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
