// The show's command line: "ascii" anywhere, --fps, --layout, --color,
// --shades, --resize, --help, --version, a one-line error for a bad value or
// an unknown option, and when NO_COLOR turns the show grey.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool ok;
    ShowOptions options;
    std::string error;
};

// The strings are taken by value because argv needs writable char pointers. Those pointers lead
// into args, which ends with this call, so nothing in the returned Parsed may rely on argv text
// staying alive.
Parsed parse(std::vector<std::string> args)
{
    // Unlike the argv of a real main, this one has no null pointer after the last entry, so the
    // parser has to stop at argc.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    Parsed p;
    p.ok = parse_show_options(static_cast<int>(argv.size()), argv.data(), &p.options, &p.error);
    return p;
}

// Fields a row does not set are expected at their defaults: 60 frames per second, AUTO layout and
// the flags off. The rows also fix how words are consumed: in "--fps 0 ascii" the 0 goes to --fps
// as its value, and the scan goes on to find ascii. The word counts even as argv[0] or after "--",
// but only as a whole word in lower case.
TEST(Options, GoodCommandLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ascii;
        int fps;
        LayoutChoice layout;
        bool help;
        bool version;
    };
    const Case cases[] = {
        {"nothing", {"tavrin"}, false, 60, LayoutChoice::AUTO, false, false},
        {"ascii", {"tavrin", "ascii"}, true, 60, LayoutChoice::AUTO, false, false},
        {"ascii as the program name", {"ascii"}, true, 60, LayoutChoice::AUTO, false, false},
        {"ASCII is not ascii", {"tavrin", "ASCII", "asciix"}, false, 60, LayoutChoice::AUTO, false, false},
        {"fps separate", {"tavrin", "--fps", "30"}, false, 30, LayoutChoice::AUTO, false, false},
        {"fps joined", {"tavrin", "--fps=1000"}, false, 1000, LayoutChoice::AUTO, false, false},
        {"fps 0 unpaced", {"tavrin", "--fps", "0", "ascii"}, true, 0, LayoutChoice::AUTO, false, false},
        {"layout", {"tavrin", "--layout", "1x2"}, false, 60, LayoutChoice::L1X2, false, false},
        {"layout joined", {"tavrin", "--layout=2x1"}, false, 60, LayoutChoice::L2X1, false, false},
        {"layout auto", {"tavrin", "--layout", "auto"}, false, 60, LayoutChoice::AUTO, false, false},
        {"help", {"tavrin", "--help"}, false, 60, LayoutChoice::AUTO, true, false},
        {"short help", {"tavrin", "-h"}, false, 60, LayoutChoice::AUTO, true, false},
        {"version", {"tavrin", "--version"}, false, 60, LayoutChoice::AUTO, false, true},
        {"words without a dash ignored", {"tavrin", "hello", "colour", "foo", "--version"}, false, 60, LayoutChoice::AUTO, false, true},
        {"after --, dashes are words too", {"tavrin", "--fps", "30", "--", "--bogus", "-x", "ascii"}, true, 30, LayoutChoice::AUTO, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.args);
        // A failed ASSERT leaves the whole test, so the rows after it do not run; the EXPECT lines
        // below let the loop go on.
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.ascii, c.ascii);
        EXPECT_EQ(p.options.fps, c.fps);
        EXPECT_EQ(p.options.layout, c.layout);
        EXPECT_EQ(p.options.help, c.help);
        EXPECT_EQ(p.options.version, c.version);
    }
}

TEST(Options, BadValuesAreOneLineErrors)
{
    // The rows cover a value missing at the end, an empty one in both spellings, numbers just
    // outside the range (1000 passes above, 1001 fails here), stray characters around the digits,
    // and names in the wrong case. The last two rows are valid option by option and fail only as a
    // pair, in either order, so the pair can't be judged until both options are known.
    const std::vector<std::vector<std::string>> cases = {
        {"tavrin", "--fps"},         {"tavrin", "--fps", "1001"}, {"tavrin", "--fps", "-1"},
        {"tavrin", "--fps", "30x"},  {"tavrin", "--fps", ""},     {"tavrin", "--fps="},
        {"tavrin", "--fps", " 30"},  {"tavrin", "--layout"},      {"tavrin", "--layout", "3x3"},
        {"tavrin", "--layout=1X1"},  {"tavrin", "--color"},       {"tavrin", "--color", "true"},
        {"tavrin", "--color=RGB"},   {"tavrin", "--shades"},      {"tavrin", "--shades", "dither"},
        // Blended shades are 24-bit colours.
        {"tavrin", "--shades", "blend", "--color", "256"},
        {"tavrin", "--color=palette", "--shades=blend"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Parsed p = parse(args);
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.error.empty());
        // The message carries no line end of its own; the program's output wraps it in the
        // "tavrin: " prefix and the "; see tavrin --help" ending.
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test.
        EXPECT_EQ(p.error.rfind("--", 0), 0u) << "names the option: " << p.error;
    }
}

TEST(Options, UnknownOptionsAreOneLineErrors)
{
    // The argument is quoted back whole, so a flag that takes no value reports "--resize=yes" and
    // not just its name. An earlier --help or --version does not stop the scan: "--help --bogus"
    // is still an error.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"tavrin", "--bogus"}, "unknown option --bogus"},
        {{"tavrin", "ascii", "--colour", "rgb"}, "unknown option --colour"},
        {{"tavrin", "--fpsx"}, "unknown option --fpsx"},
        {{"tavrin", "--resize=yes"}, "unknown option --resize=yes"},
        {{"tavrin", "-x"}, "unknown option -x"},
        {{"tavrin", "-"}, "unknown option -"},
        {{"tavrin", "--help", "--bogus"}, "unknown option --bogus"},
        {{"tavrin", "foo", "--version", "-V"}, "unknown option -V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, c.error);
    }
    // A value that starts with a dash belongs to its option, which judges it.
    Parsed p = parse({"tavrin", "--fps", "-5"});
    EXPECT_FALSE(p.ok);
    // The -5 is consumed as the value of --fps, so the complaint is about the range and not
    // "unknown option -5".
    EXPECT_EQ(p.error.rfind("--fps takes", 0), 0u) << p.error;
}

// NO_COLOR set and not empty turns the show grey unless --color says otherwise.
TEST(Options, NoColorAppliesWithoutColorOption)
{
    // The setting is passed in as a string, so the result does not depend on the environment the
    // tests run in. The "--color auto" row matters most: its colour is the same AUTO as with no
    // option at all, yet the answer differs, so the options must remember that --color was given
    // and not only its value.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* no_color;  // null: unset
        bool grey;
    } cases[] = {
        {"unset", {"tavrin"}, nullptr, false},
        {"empty", {"tavrin"}, "", false},
        {"set", {"tavrin"}, "1", true},
        {"set to anything", {"tavrin", "--shades", "glyph"}, "no", true},
        {"--color auto given", {"tavrin", "--color", "auto"}, "1", false},
        {"--color=16 given", {"tavrin", "--color=16"}, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(no_color_applies(p.options, c.no_color), c.grey);
    }
}

TEST(Options, TerminalSettings)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ColourChoice colour;
        ShadeChoice shades;
        bool resize;
    };
    // When an option is repeated the last one wins: glyph followed by auto ends as AUTO. Blend is
    // accepted with rgb or with auto, while the error test above has it refused with 256 and
    // palette.
    const Case cases[] = {
        {"defaults: auto, the window left alone", {"tavrin"}, ColourChoice::AUTO, ShadeChoice::AUTO, false},
        {"palette", {"tavrin", "--color", "palette"}, ColourChoice::PALETTE, ShadeChoice::AUTO, false},
        {"glyph", {"tavrin", "--shades", "glyph"}, ColourChoice::AUTO, ShadeChoice::GLYPH, false},
        {"shades auto", {"tavrin", "--shades=glyph", "--shades=auto"}, ColourChoice::AUTO, ShadeChoice::AUTO, false},
        {"rgb, blend", {"tavrin", "--color=rgb", "--shades", "blend"}, ColourChoice::RGB, ShadeChoice::BLEND, false},
        {"auto, blend", {"tavrin", "--shades=blend", "--color=auto"}, ColourChoice::AUTO, ShadeChoice::BLEND, false},
        {"256", {"tavrin", "--color", "256"}, ColourChoice::CUBE256, ShadeChoice::AUTO, false},
        {"16, glyph, resize", {"tavrin", "--color=16", "--shades=glyph", "--resize"}, ColourChoice::ANSI16,
         ShadeChoice::GLYPH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.console.colour, c.colour);
        EXPECT_EQ(p.options.console.shades, c.shades);
        EXPECT_EQ(p.options.console.resize, c.resize);
    }
    // Each accepted name must come back unchanged from colour_name, so a new colour choice needs
    // its spelling in both the parser and that function, and a place in this list.
    for (const char* name : {"auto", "palette", "rgb", "256", "16"}) {
        Parsed p = parse({"tavrin", std::string("--color=") + name});
        ASSERT_TRUE(p.ok);
        EXPECT_STREQ(colour_name(p.options.console.colour), name);
    }
}

TEST(Options, LayoutNamesRoundTrip)
{
    // The same round trip for layouts, which also covers 1x1 and 2x2, absent from the tables
    // above.
    for (const char* name : {"1x1", "2x1", "1x2", "2x2", "auto"}) {
        Parsed p = parse({"tavrin", std::string("--layout=") + name});
        ASSERT_TRUE(p.ok);
        EXPECT_STREQ(layout_name(p.options.layout), name);
    }
}

TEST(Options, Mute)
{
    EXPECT_FALSE(parse({"tavrin"}).options.mute);
    EXPECT_TRUE(parse({"tavrin", "ascii", "--mute"}).options.mute);
}

TEST(Options, UsageNamesEveryOption)
{
    const std::string usage = show_usage();
    // The search is for plain substrings anywhere in the text, so wording and order may change
    // freely as long as each word still appears.
    for (const char* word : {"ascii", "--fps", "--layout", "--color", "--shades", "--resize", "--mute",
                             "--help", "--version", "Esc", "Exit status", "NO_COLOR"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(usage.back(), '\n');
    // Only the text "unknown" is ruled out; the version itself is not pinned, so a release needs
    // no change here.
    EXPECT_STRNE(show_version(), "unknown");
}

}  // namespace
