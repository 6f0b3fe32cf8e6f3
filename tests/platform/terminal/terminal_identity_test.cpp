// Terminal identity: what real terminals answer (taken from xterm 379, urxvt
// 9.30, st 0.9, mlterm 3.9 and zutty 0.14 under Xvfb; the others from their
// sources) to the kind and what it decides (REP as each took it), TERM names, and the Linux
// console's palette codes.
#include "platform/terminal/terminal_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "textmode/shade_converter.h"

namespace {

AnswerReader read_all(const std::string& bytes)
{
    AnswerReader reader;
    for (char b : bytes) {
        answer_reader_byte(&reader, static_cast<uint8_t>(b));
    }
    return reader;
}

TEST(TerminalIdentity, AnswersDecideTheKind)
{
    using K = TerminalKind;
    const struct {
        const char* name;
        std::string answers;  // to CSI > 0 q, CSI > c and CSI c, in that order
        bool colours_answered;
        K kind;
        bool blends;  // draws shades from its font and takes 24-bit colour
        int repeat;   // the longest character it repeats on CSI n b, as tried under Xvfb
    } cases[] = {
        {"xterm 379", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true,
         K::XTERM, true, 3},
        {"urxvt 9.30", "\x1b[>85;95;0c\x1b[?1;2c", true, K::URXVT, true, 0},
        {"mlterm 3.9", "\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, K::MLTERM, true, 3},
        {"zutty 0.14", "\x1b[>64;0;0c\x1b[?64;1;9;15;21;22c", true, K::ZUTTY, true, 0},
        {"qterminal (qtermwidget)", "\x1b[>0;115;0c\x1b[?1;2c", true, K::QTERMINAL, true, 0},
        // st ignores CSI > c and CSI > 0 q (and logs them): a bare VT102 that knows the palette.
        {"st 0.9", "\x1b[?6c", true, K::ST, true, 3},
        {"the Linux console: a bare VT102 that prints colour questions", "\x1b[?6c", false, K::LINUX_CONSOLE, false, 0},
        {"konsole: its name decides", "\x1bP>|Konsole 22.12.3\x1b\\\x1b[>1;115;0c\x1b[?62;1;4c", true, K::OTHER, false, 0},
        {"kitty", "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c", true, K::OTHER, false, 0},
        {"foot", "\x1bP>|foot(1.13.1)\x1b\\\x1b[>1;11301;0c\x1b[?62;4;22c", true, K::OTHER, false, 0},
        {"alacritty 0.11: a VT102 with a secondary id", "\x1b[>0;1101;1c\x1b[?6c", true, K::OTHER, false, 0},
        {"VTE 0.70", "\x1b[>65;7000;1c\x1b[?65;1;9c", true, K::OTHER, false, 0},
        {"tmux: the terminal outside is unknown", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", true, K::TMUX,
         false, 1},
        {"GNU screen", "\x1b[>83;40900;0c\x1b[?1;2c", false, K::OTHER, false, 0},
        {"an xterm that calls itself a VT100: its name decides", "\x1bP>|XTerm(379)\x1b\\\x1b[>0;379;0c\x1b[?1;2c",
         true, K::XTERM, true, 3},
        {"nothing at all", "", false, K::OTHER, false, 0},
        {"a VT102 with options is no console", "\x1b[?6;2c", false, K::OTHER, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const K kind = terminal_kind_from_answers(read_all(c.answers), c.colours_answered);
        EXPECT_EQ(kind, c.kind) << terminal_kind_name(kind);
        const TerminalIdentity identity = terminal_identity(kind);
        EXPECT_EQ(identity.kind, kind);
        EXPECT_EQ(identity.font_shades && identity.takes_rgb, c.blends);
        EXPECT_EQ(identity.repeat_len, c.repeat);
    }
    EXPECT_FALSE(terminal_identity(K::LINUX_CONSOLE).takes_rgb) << "the console rounds 24-bit colour to its 16";
}

TEST(TerminalIdentity, TermNames)
{
    using K = TerminalKind;
    const struct {
        const char* term;
        K kind;
    } cases[] = {
        {"linux", K::LINUX_CONSOLE},  {"linux-16color", K::LINUX_CONSOLE}, {"st-256color", K::ST},
        {"st", K::ST},                {"stterm-256color", K::OTHER},       {"xterm-256color", K::OTHER},
        {"screen.linux", K::OTHER},   {"", K::OTHER},                      {nullptr, K::OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term != nullptr ? c.term : "unset");
        EXPECT_EQ(terminal_kind_from_term(c.term), c.kind);
    }
}

// The show's colours on the console: exactly the kernel's own default palette.
TEST(TerminalIdentity, LinuxPaletteCodes)
{
    char out[LINUX_PALETTE_BYTES];
    const size_t n = linux_palette_sequence(CONSOLE_PALETTE, out);
    EXPECT_EQ(std::string(out, n),
              "\x1b]P0000000\x1b]P1AA0000\x1b]P200AA00\x1b]P3AA5500\x1b]P40000AA\x1b]P5AA00AA\x1b]P600AAAA"
              "\x1b]P7AAAAAA\x1b]P8555555\x1b]P9FF5555\x1b]PA55FF55\x1b]PBFFFF55\x1b]PC5555FF\x1b]PDFF55FF"
              "\x1b]PE55FFFF\x1b]PFFFFFFF");
    EXPECT_STREQ(LINUX_PALETTE_RESET, "\x1b]R");
}

}  // namespace
