// Start-up decisions from answers recorded from terminals (and a few made
// up to show one rule each): what is asked for the settings and the
// environment, and what the answers decide for the whole run.
#include "platform/terminal/terminal_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "textmode/shade_converter.h"

namespace {

// The 16 colour answers (BEL-ended, as asked) with entry n as rgb(n): either
// the show's palette (as set), or a colour of the terminal's own.
std::string colour_answers(bool as_set)
{
    std::string out;
    for (int n = 0; n < PALETTE_ENTRIES; ++n) {
        // With as_set false, entry 5 comes out as 15/25/35: each entry and channel differs, so an
        // answer stored under the wrong entry or channel shows up in the checks.
        int rgb[3] = {0x10 + n, 0x20 + n, 0x30 + n};
        if (as_set) {
            // The terminal counts red as 1 and blue as 4, the show's cells the other way round, so
            // n is converted before the palette is read.
            ansi_console_rgb(CONSOLE_PALETTE, console_to_ansi_colour(n), rgb);
        }
        char text[48];
        std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x/%02x/%02x\x07", n, rgb[0], rgb[1], rgb[2]);
        out += text;
    }
    return out;
}

// What the recorded bytes of each round tell the answer reader and the key decoder.
StartupAnswers record(const std::string& first_round, const std::string& last_round)
{
    // The rounds go to separate readers because both can carry colour answers for the same
    // entries: the first tells what the terminal had, the last what it reports once the palette
    // was sent.
    StartupAnswers recorded;
    for (char b : first_round) {
        answer_reader_byte(&recorded.originals, static_cast<uint8_t>(b));
    }
    // One decoder takes the whole last round, since a reply spans many bytes and its state has to
    // carry over from one to the next. The first round never reaches it, so the replies copied
    // below come from the last round alone.
    KeyDecoder decoder;
    for (char b : last_round) {
        answer_reader_byte(&recorded.answers, static_cast<uint8_t>(b));
        decode_key_byte(&decoder, static_cast<uint8_t>(b));
    }
    recorded.replies = decoder.replies;
    return recorded;
}

}  // namespace

// The environment is passed in as arguments, so no variable has to be set and no terminal opened.
// In these rows the originals are asked only where the palette will be changed by OSC 4, and the
// identity wherever TERM does not settle it.
TEST(TerminalSetup, PlanFollowsTheSettingsAndTheEnvironment)
{
    ConsoleSettings automatic;
    ConsoleSettings rgb;
    rgb.colour = ColourChoice::RGB;
    ConsoleSettings blend;
    blend.shades = ShadeChoice::BLEND;
    const struct {
        const char* name;
        ConsoleSettings settings;
        const char* term;
        // Null stands for an unset variable.
        const char* colorterm;
        ColourChoice choice;
        bool use_palette, ask_identity, ask_originals;
    } cases[] = {
        {"automatic, xterm", automatic, "xterm-256color", nullptr, ColourChoice::AUTO, true, true, true},
        {"automatic, the Linux console", automatic, "linux", nullptr, ColourChoice::AUTO, true, false, false},
        {"automatic, st (not asked who it is)", automatic, "st-256color", nullptr, ColourChoice::AUTO, true, false, true},
        {"--color rgb: no palette", rgb, "xterm", nullptr, ColourChoice::RGB, false, true, false},
        {"--shades blend with COLORTERM: 24-bit, no palette", blend, "xterm", "truecolor", ColourChoice::RGB, false, true, false},
        {"--shades blend without COLORTERM: 24-bit all the same", blend, "xterm", nullptr, ColourChoice::RGB, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupPlan plan = plan_startup(c.settings, c.term, c.colorterm);
        EXPECT_EQ(plan.choice, c.choice);
        EXPECT_EQ(plan.use_palette, c.use_palette);
        EXPECT_EQ(plan.ask_identity, c.ask_identity);
        EXPECT_EQ(plan.ask_originals, c.ask_originals);
    }
}

TEST(TerminalSetup, AnswersDecideTheRun)
{
    // Kept apart from the attributes because its place varies: it comes in the first round when
    // the originals are asked, and in the last when that round is skipped, as with --color rgb.
    const std::string xterm_who = "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c";
    const std::string xterm_attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    ConsoleSettings automatic;
    ConsoleSettings rgb;
    rgb.colour = ColourChoice::RGB;
    using M = ColourMode;
    const struct {
        const char* name;
        ConsoleSettings settings;
        const char* term;
        const char* colorterm;
        std::string first_round;  // answers to the originals' round (when asked)
        std::string last_round;   // answers to the palette's check, mode 2026, cell size, attributes
        TerminalKind kind;
        // PALETTE needs the last round to show the new colours, except on the Linux console, which
        // answers no colour question. Otherwise COLORTERM gives RGB, a 256-colour TERM gives
        // CUBE256, and neither gives ANSI16.
        M mode;
        bool blended, sync;
        // The reply gives height before width: 6;13;7 means 7 wide and 13 high. Both stay 0
        // without a reply, and also for 6;0;8, where the usable width is dropped along with the
        // zero height.
        int cell_w, cell_h;
        // The title needs device attributes of a class other than 6: ?62c allows it, ?6c and
        // silence do not.
        bool title, originals_known;
    } cases[] = {
        {"xterm 379: the palette taken, shades blended", automatic, "xterm", nullptr,
         colour_answers(false) + xterm_who + xterm_attributes,
         colour_answers(true) + "\x1b[?2026;0$y\x1b[6;13;7t" + xterm_attributes,
         TerminalKind::XTERM, M::PALETTE, true, false, 7, 13, true, true},
        {"the palette ignored, 24-bit said", automatic, "xterm-256color", "truecolor",
         colour_answers(false) + "\x1b[?62;22c", colour_answers(false) + "\x1b[?2026;2$y\x1b[?62;22c",
         TerminalKind::OTHER, M::RGB, false, true, 0, 0, true, true},
        {"the palette ignored, 256 colours said", automatic, "xterm-256color", nullptr,
         colour_answers(false) + "\x1b[?62;22c", colour_answers(false) + "\x1b[?62;22c",
         TerminalKind::OTHER, M::CUBE256, false, false, 0, 0, true, true},
        {"no answers at all", automatic, "screen", nullptr, "", "", TerminalKind::OTHER, M::ANSI16, false,
         false, 0, 0, false, false},
        {"st: a VT102, no title; shades blended", automatic, "st-256color", nullptr, colour_answers(false) + "\x1b[?6c",
         colour_answers(true) + "\x1b[?6c", TerminalKind::ST, M::PALETTE, true, false, 0, 0, false, true},
        {"the Linux console by TERM: its own palette codes", automatic, "linux", nullptr, "",
         "\x1b[?6c", TerminalKind::LINUX_CONSOLE, M::PALETTE, false, false, 0, 0, false, false},
        {"--color rgb, xterm asked late who it is", rgb, "xterm", nullptr, "",
         xterm_who + "\x1b[?2026;2$y\x1b[6;16;8t" + xterm_attributes, TerminalKind::XTERM, M::RGB, true, true,
         8, 16, true, false},
        {"a cell size of nonsense", automatic, "xterm", nullptr, colour_answers(false) + "\x1b[?62c",
         colour_answers(true) + "\x1b[6;0;8t\x1b[?62c", TerminalKind::OTHER, M::PALETTE, false, false, 0, 0, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupPlan plan = plan_startup(c.settings, c.term, c.colorterm);
        const TerminalSetup setup = decide_setup(plan, record(c.first_round, c.last_round), CONSOLE_PALETTE);
        EXPECT_EQ(setup.kind, c.kind);
        EXPECT_EQ(setup.colour_mode, c.mode);
        EXPECT_EQ(setup.blended, c.blended);
        EXPECT_EQ(setup.sync, c.sync);
        EXPECT_EQ(setup.cell_w, c.cell_w);
        EXPECT_EQ(setup.cell_h, c.cell_h);
        EXPECT_EQ(setup.title_set, c.title);
        // This follows the plan, not the resulting mode: a terminal that ignored the palette ends
        // in RGB or CUBE256, yet the codes were sent to it.
        EXPECT_EQ(setup.palette_set, plan.use_palette);
        EXPECT_EQ(setup.linux_palette, c.kind == TerminalKind::LINUX_CONSOLE);
        // Entry 5 stands in for all sixteen, as colour_answers gives either every entry or none.
        EXPECT_EQ(setup.original_known[5], c.originals_known);
        if (c.originals_known) {
            // Two-digit channels are widened to 16 bits by repeating the byte: 0x10 + 5 is 0x15,
            // which becomes 0x1515.
            EXPECT_EQ(setup.original_colours[5][0], 0x1515) << "entry 5 as the terminal had it";
            EXPECT_EQ(setup.original_colours[5][2], 0x3535);
        }
    }
}
