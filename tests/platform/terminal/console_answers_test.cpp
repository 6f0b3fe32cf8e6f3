// Start-up answers: colour replies, device attributes (primary and
// secondary) and the terminal's name picked out of what a terminal sends (in
// pieces, among keys and other replies, in either string end), colour
// specifications of 1-4 digits, the palette check and the colour mode it decides.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/terminal/console_answers.h"
#include "textmode/shade_converter.h"

namespace {

// Replays the bytes into a fresh reader, in order, and returns what it has gathered by the last
// one. The size of a piece must not be 0, or the outer loop would never move on; a last piece
// shorter than the rest is cut at the end of the bytes.
AnswerReader read_all(const std::string& bytes, size_t piece = 1)
{
    AnswerReader reader;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        for (size_t i = at; i < at + piece && i < bytes.size(); ++i) {
            answer_reader_byte(&reader, static_cast<uint8_t>(bytes[i]));
        }
    }
    return reader;
}

}  // namespace

TEST(ConsoleAnswers, ColourSpecifications)
{
    // A channel of fewer than four digits is widened by repeating its digits: 8 gives 8888, 80
    // gives 8080 and 800 gives 8008, so a run of f is full scale at every length. The three
    // channels need not be equally long.
    struct Case {
        const char* text;
        bool ok;
        uint16_t r, g, b;
    } cases[] = {
        {"rgb:ffff/0000/8080", true, 0xffff, 0, 0x8080},
        {"rgb:ff/00/80", true, 0xffff, 0, 0x8080},
        {"rgb:f/0/8", true, 0xffff, 0, 0x8888},
        {"rgb:fff/000/800", true, 0xffff, 0, 0x8008},
        {"rgb:AbCd/1/22", true, 0xabcd, 0x1111, 0x2222},
        {"rgb:fffff/0/0", false, 0, 0, 0},
        {"rgb:ff/00", false, 0, 0, 0},
        {"rgb:ff//00", false, 0, 0, 0},
        {"rgb:ff/00/80/", false, 0, 0, 0},
        {"rgbi:1/0/0", false, 0, 0, 0},
        {"#ff0080", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts away from zero so that an expected 0 has to be written by the parser: the green
        // of "rgb:ff/00/80" would otherwise pass untouched.
        uint16_t rgb[3] = {1, 2, 3};
        ASSERT_EQ(parse_rgb_spec(c.text, static_cast<int>(std::strlen(c.text)), rgb), c.ok);
        if (c.ok) {
            EXPECT_EQ(rgb[0], c.r);
            EXPECT_EQ(rgb[1], c.g);
            EXPECT_EQ(rgb[2], c.b);
        }
    }
}

TEST(ConsoleAnswers, RepliesAmongKeysInAnyPieces)
{
    // Keys, a cursor key, two answers for entry 3 (ST and BEL ends), one for
    // entry 15, a reply for another OSC, an entry out of range, a cut-off
    // answer, then device attributes of class 64.
    const std::string bytes = std::string("ab\x1b[A") + "\x1b]4;3;rgb:1111/2222/3333\x1b\\" + "x" +
                              "\x1b]4;3;rgb:aa/bb/cc\x07" + "\x1b]4;15;rgb:f/f/f\x1b\\" +
                              "\x1b]10;rgb:0/0/0\x1b\\" + "\x1b]4;16;rgb:1/1/1\x1b\\" +
                              "\x1b]4;5;rgb:12\x1b[?64;1;2c";
    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, bytes.size()}) {
        SCOPED_TRACE(piece);
        AnswerReader r = read_all(bytes, piece);
        // Both answers for entry 3 are kept, in order of arrival: the first index of colour is the
        // answer, the second the entry, the third the channel.
        EXPECT_EQ(r.answers[3], 2);
        EXPECT_EQ(r.colour[0][3][0], 0x1111);
        EXPECT_EQ(r.colour[0][3][2], 0x3333);
        EXPECT_EQ(r.colour[1][3][1], 0xbbbb);
        EXPECT_EQ(r.answers[15], 1);
        EXPECT_EQ(r.colour[0][15][2], 0xffff);
        // The ESC that cuts this answer off also begins the device attributes, so it must not be
        // swallowed: the class 64 below is read from that very sequence.
        EXPECT_EQ(r.answers[5], 0) << "a cut-off answer counts for nothing";
        // Sums the entries that should have stayed empty, which shows that the OSC 10 reply and
        // the answer for entry 16 were not counted under another number.
        int others = 0;
        for (int n = 0; n < PALETTE_ENTRIES; ++n) {
            others += n != 3 && n != 15 ? r.answers[n] : 0;
        }
        EXPECT_EQ(others, 0);
        EXPECT_EQ(r.attributes_class, 64);
    }
    // urxvt ends an answer with a bare ESC, right before the next reply's ESC.
    AnswerReader bare = read_all("\x1b]4;0;rgb:0000/0000/0000\x1b\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b[?1;2c");
    // Of the two ESCs in a row the first closes entry 0 and the second opens the answer for entry
    // 1, so both entries must count.
    EXPECT_EQ(bare.answers[0], 1);
    EXPECT_EQ(bare.answers[1], 1);
    EXPECT_EQ(bare.colour[0][1][0], 0xcdcd);
    EXPECT_EQ(bare.attributes_class, 1);
    EXPECT_EQ(read_all("\x1b[?6c").attributes_class, 6);
    EXPECT_EQ(read_all("\x1b[?1;2c").attributes_class, 1);
    // The second reply begins with ESC [ ? as device attributes do and differs only in its ending,
    // so the class has to stay at -1, meaning none was seen.
    EXPECT_EQ(read_all("\x1b[6;16;8t\x1b[?2026;2$y").attributes_class, -1);
    EXPECT_EQ(read_all("\x1b]4;1;rgb:" + std::string(80, '1') + "\x1b\\").answers[1], 0) << "too long";
}

// XTVERSION's DCS and the secondary device attributes, as real terminals
// answer them, among colour answers and keys, in any pieces.
TEST(ConsoleAnswers, NameAndSecondaryAttributes)
{
    // The count of parameters includes the class itself: "?6c" has 1 and "?1;2c" has 2. Where no
    // valid reply came, the numbers stay -1, the count 0 and the name empty; an id that is too
    // long discards its version as well.
    const struct {
        const char* name;
        std::string bytes;
        const char* terminal_name;
        int secondary_id;
        int secondary_version;
        int attributes_class;
        int attributes_params;
    } cases[] = {
        {"xterm 379", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "XTerm(379)",
         41, 379, 64, 12},
        {"urxvt 9.30", "\x1b]4;0;rgb:0000/0000/0000\x1b\x1b[>85;95;0c\x1b[?1;2c", "", 85, 95, 1, 2},
        {"mlterm 3.9", "q\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c", "", 24, 279, 63, 11},
        {"zutty 0.14", "\x1b[>64;0;0c\x1b[?64;1;9;15;21;22c", "", 64, 0, 64, 6},
        {"the Linux console", "\x1b[?6c", "", -1, -1, 6, 1},
        {"tmux, its name ended by BEL-less ST", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", "tmux 3.3a", 84, 0, 1, 2},
        {"a secondary id too long to be one", "\x1b[>1234567;1;0c", "", -1, -1, -1, 0},
        {"a DCS of another kind", "\x1bP1$r0m\x1b\\", "", -1, -1, -1, 0},
        {"a name with a control byte", "\x1bP>|ab\x01c\x1b\\", "", -1, -1, -1, 0},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t{1}, size_t{5}, c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            AnswerReader r = read_all(c.bytes, piece);
            // Compares the characters; EXPECT_EQ on C strings would compare their addresses.
            EXPECT_STREQ(r.terminal_name, c.terminal_name);
            EXPECT_EQ(r.secondary_id, c.secondary_id);
            EXPECT_EQ(r.secondary_version, c.secondary_version);
            EXPECT_EQ(r.attributes_class, c.attributes_class);
            EXPECT_EQ(r.attributes_params, c.attributes_params);
        }
    }
    AnswerReader colours_after = read_all("\x1bP>|XTerm(379)\x1b\\\x1b]4;2;rgb:00/aa/00\x07");
    EXPECT_EQ(colours_after.answers[2], 1) << "a colour answer after the name";
    const std::string long_name = "\x1bP>|" + std::string(60, 'x') + "\x1b\\";
    // An overlong name is cut, not dropped, leaving one place for the closing NUL. The 60 letters
    // must stay no fewer than that limit for this to test the cut.
    EXPECT_EQ(std::strlen(read_all(long_name).terminal_name), static_cast<size_t>(TERMINAL_NAME_MAX - 1));
}

namespace {

// The 8-bit colours set, per ANSI entry, as the terminal gets them.
struct SetColours {
    int rgb[PALETTE_ENTRIES][3];
};

// Hands an ANSI number to the console-to-ANSI mapping and uses the result as a console colour.
// That relies on the mapping being its own inverse, as a swap of red and blue is: 1 becomes 4 and
// 4 becomes 1.
SetColours console_colours()
{
    SetColours set{};
    for (int ansi = 0; ansi < PALETTE_ENTRIES; ++ansi) {
        ansi_console_rgb(CONSOLE_PALETTE, console_to_ansi_colour(ansi), set.rgb[ansi]);
    }
    return set;
}

// The answers after setting, for the first entries: the colours given
// (16-bit channels from 8-bit ones times 257, plus skew).
std::string answers(const SetColours& colours, int skew, int entries = PALETTE_ENTRIES)
{
    std::string out;
    // The longest answer, for a two-digit entry, takes 27 characters and the NUL.
    char text[64];
    for (int n = 0; n < entries; ++n) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            // Times 257 repeats the byte in both halves: 0x12 becomes 0x1212 and 255 becomes
            // 0xffff.
            c[k] = colours.rgb[n][k] * 257 + skew;
            // Keeps each channel at four digits: full scale with a skew of 100 would otherwise
            // print as 10063.
            c[k] = c[k] < 0 ? 0 : c[k] > 0xffff ? 0xffff : c[k];
        }
        std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", n, c[0], c[1], c[2]);
        out += text;
    }
    return out;
}

}  // namespace

TEST(ConsoleAnswers, PaletteCheck)
{
    const SetColours set = console_colours();
    SetColours other = set;
    // Steps towards the middle so the channel stays within 0 to 255: 0 becomes 2, 255 becomes 253.
    // Two steps are 514 in 16 bits, while the skew of 100 below is under half a step and must
    // still pass.
    other.rgb[9][1] = set.rgb[9][1] < 128 ? set.rgb[9][1] + 2 : set.rgb[9][1] - 2;  // one channel 2 off
    SetColours original{};
    for (auto& entry : original.rgb) {
        entry[0] = entry[1] = entry[2] = 0x12;
    }
    // Silence and a wrong reply are kept apart: device attributes alone give NOT_ANSWERED, but 15
    // matching entries with one missing give NOT_TAKEN.
    struct Case {
        const char* name;
        std::string bytes;
        PaletteCheck check;
    } cases[] = {
        {"as set", answers(set, 0), PaletteCheck::TAKEN},
        {"as set, 8 bits of 16 off (rounding)", answers(set, 100), PaletteCheck::TAKEN},
        {"unchanged", answers(original, 0), PaletteCheck::NOT_TAKEN},
        {"one channel of one entry 2 off", answers(other, 0), PaletteCheck::NOT_TAKEN},
        {"only 15 entries answered", answers(set, 0, 15), PaletteCheck::NOT_TAKEN},
        {"no colour answers", "\x1b[?62c", PaletteCheck::NOT_ANSWERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_palette(read_all(c.bytes), set.rgb), c.check);
    }
}

TEST(ConsoleAnswers, ColourModeAndEnvironment)
{
    using C = PaletteCheck;
    using M = ColourMode;
    // The order of choice is a palette that was taken, then true colour from COLORTERM, then 256
    // colours, then the 16 ANSI colours. A null variable stands for one that is not set.
    struct Case {
        const char* name;
        C check;
        const char* colorterm;
        const char* term;
        M mode;
    } cases[] = {
        {"taken, whatever else", C::TAKEN, "truecolor", "xterm-256color", M::PALETTE},
        {"not taken, truecolor", C::NOT_TAKEN, "truecolor", "xterm", M::RGB},
        {"not answered, 24bit", C::NOT_ANSWERED, "24bit", "linux", M::RGB},
        {"not taken, 256 colours", C::NOT_TAKEN, nullptr, "xterm-256color", M::CUBE256},
        {"not taken, direct colour in TERM", C::NOT_TAKEN, "", "xterm-direct", M::CUBE256},
        {"not answered, a COLORTERM of another kind", C::NOT_ANSWERED, "yes", "screen", M::ANSI16},
        {"not taken, nothing said", C::NOT_TAKEN, nullptr, nullptr, M::ANSI16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 256-colour check takes TERM first and COLORTERM second; both are plain strings, so
        // the compiler would not notice them swapped.
        EXPECT_EQ(choose_colour_mode(c.check, env_says_truecolor(c.colorterm), env_says_256(c.term, c.colorterm)),
                  c.mode);
    }
}
