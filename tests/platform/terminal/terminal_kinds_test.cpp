// Who the terminal is, end to end on a pseudo-terminal: a fake terminal
// answers the start-up questions as xterm, urxvt, st, kitty, the Linux
// console or nothing at all would, and the test checks what the show then
// sends: the palette codes (the console's own, set and given back exactly),
// whether the identity questions were asked, and how a shade cell goes out
// (blended in 24-bit, or the font's glyph).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_identity.h"
#include "support/pty.h"
#include "textmode/shade_converter.h"

namespace {

// How the fake terminal answers; empty: that question goes unanswered.
struct FakeTerminal {
    std::string name_answer;       // to CSI > 0 q
    std::string secondary_answer;  // to CSI > c
    std::string primary_answer;    // to CSI c
    bool palette = false;          // answers OSC 4 questions: as set, else as it was
};

const FakeTerminal XTERM = {"\x1bP>|XTerm(379)\x1b\\", "\x1b[>41;379;0c", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true};
const FakeTerminal URXVT = {"", "\x1b[>85;95;0c", "\x1b[?1;2c", true};
const FakeTerminal ST = {"", "", "\x1b[?6c", true};
const FakeTerminal KITTY = {"\x1bP>|kitty(0.26.5)\x1b\\", "\x1b[>1;4000;26c", "\x1b[?62;c", true};
const FakeTerminal LINUX_CONSOLE = {"", "", "\x1b[?6c", false};
const FakeTerminal SILENT = {"", "", "", false};

const std::string COLOUR_QUESTION = "\x1b]4;";
const std::string NAME_QUESTION = "\x1b[>0q";
const std::string SECONDARY_QUESTION = "\x1b[>c";
const std::string PRIMARY_QUESTION = "\x1b[c";

// The answers, in order, to the questions in out[from, to).
std::string answers_for(const FakeTerminal& t, const std::string& out, size_t from, size_t to)
{
    std::string answers;
    for (size_t at = out.find('\x1b', from); at != std::string::npos && at < to; at = out.find('\x1b', at + 1)) {
        if (out.compare(at, NAME_QUESTION.size(), NAME_QUESTION) == 0) {
            answers += t.name_answer;
        } else if (out.compare(at, SECONDARY_QUESTION.size(), SECONDARY_QUESTION) == 0) {
            answers += t.secondary_answer;
        } else if (t.palette && out.compare(at, COLOUR_QUESTION.size(), COLOUR_QUESTION) == 0) {
            const size_t semi = out.find(';', at + 4);
            if (out.compare(semi + 1, 1, "?") != 0) {
                continue;  // a colour being set
            }
            const std::string entry = out.substr(at + 4, semi - at - 4);
            const std::string set = "\x1b]4;" + entry + ";rgb:";
            const size_t s = out.rfind(set, at);
            const std::string colour = s != std::string::npos ? out.substr(s + set.size(), 8) : "12/34/56";
            answers += "\x1b]4;" + entry + ";rgb:" + colour + "\x1b\\";
        }
    }
    return answers;
}

struct ShowRun {
    std::string out;
    std::string report;
};

// Opens the console with settings under TERM=term (COLORTERM unset) on a
// pseudo-terminal answered as t, shows a light shade (light red on red), a
// solid white and an 'A' (grey on blue), closes, and reports
// "MODE=<n> BLEND=<0|1> NOTICE=<0|1>".
ShowRun run_as(const FakeTerminal& t, const char* term, const ConsoleSettings& settings)
{
    int master = -1;
    const pid_t pid = fork_on_pty(80, 50, &master);
    if (pid == 0) {
        setenv("TERM", term, 1);
        unsetenv("COLORTERM");
        std::string error;
        if (!open_console(CONSOLE_PALETTE, &error, settings)) {
            _exit(3);
        }
        const Cell cells[3] = {0x4CB0, 0xFFDB, 0x1741};
        present_cells(cells, 3, 1, 3, 0, 0);
        close_console();
        const std::string line = "MODE=" + std::to_string(static_cast<int>(console_colour_mode())) +
                                 " BLEND=" + (console_shades_blended() ? "1" : "0") +
                                 " NOTICE=" + (console_colour_notice() != nullptr ? "1" : "0") + "\n";
        ssize_t n = write(1, line.data(), line.size());
        (void)n;
        _exit(0);
    }
    ShowRun run;
    if (pid < 0) {
        return run;
    }
    char buffer[4096];
    size_t answered_to = 0;
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.out.append(buffer, static_cast<size_t>(n));
            for (size_t at = run.out.find(PRIMARY_QUESTION, answered_to); at != std::string::npos;
                 at = run.out.find(PRIMARY_QUESTION, answered_to)) {
                const std::string all = answers_for(t, run.out, answered_to, at) + t.primary_answer;
                answered_to = at + PRIMARY_QUESTION.size();
                ssize_t w = write(master, all.data(), all.size());
                (void)w;
            }
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    int status = -1;
    waitpid(pid, &status, 0);
    close(master);
    const size_t line = run.out.rfind("MODE=");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && line != std::string::npos) {
        run.report = run.out.substr(line);
        run.out.resize(line);
    }
    return run;
}

std::string linux_palette()
{
    char codes[LINUX_PALETTE_BYTES];
    return std::string(codes, linux_palette_sequence(CONSOLE_PALETTE, codes));
}

// TERM=linux: the console's own palette codes with the first questions, no
// colour question, no identity question, and at exit its own reset; the
// colours are exact, so no notice. Every byte from the switch to the end.
// The test cells on the console: bold for the bright foregrounds, the white
// solid cell a full block (its background anything: the pen's), 22 before a
// dark foreground.
const std::string console_cells = "\x1b[1;31;41m\xe2\x96\x91\x1b[1;37m\xe2\x96\x88\x1b[22;37;44mA";

TEST(TerminalKinds, LinuxConsoleByTermGetsItsOwnPaletteCodes)
{
    const ShowRun run = run_as(LINUX_CONSOLE, "linux", {});
    ASSERT_EQ(run.report, "MODE=0 BLEND=0 NOTICE=0\r\n");
    const std::string enter = "\x1b[?1049h\x1b[?25l\x1b[?7l" + linux_palette() + "\x1b[?2026$p\x1b[16t\x1b[c";
    EXPECT_EQ(run.out.substr(0, enter.size()), enter);
    const std::string leave = "\x1b]R\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";
    ASSERT_GE(run.out.size(), leave.size());
    EXPECT_EQ(run.out.substr(run.out.size() - leave.size()), leave);
    EXPECT_EQ(run.out.find("\x1b]4;"), std::string::npos) << "no OSC 4: the console prints it";
    EXPECT_EQ(run.out.find("\x1b]104"), std::string::npos);
    EXPECT_EQ(run.out.find("\x1b[>"), std::string::npos) << "no identity questions";
    EXPECT_NE(run.out.find(console_cells), std::string::npos) << "the cells in the console's own codes";
}

// What each terminal gets: identity questions where TERM does not tell (they
// decide blending, REP and the half block); shade cells blended (a space on 190,21,21)
// where the terminal draws them from its font and takes 24-bit colour, the
// solid cells keeping the palette's codes; the glyph everywhere else.
TEST(TerminalKinds, AnswersDecideCodesAndShades)
{
    const std::string blended_in_palette = "\x1b[48;2;190;21;21m \x1b[107m \x1b[37;44mA";
    const std::string blended_in_rgb =
        "\x1b[48;2;190;21;21m \x1b[48;2;255;255;255m \x1b[38;2;170;170;170;48;2;0;0;170mA";
    const std::string glyph_in_palette = "\x1b[91;41m\xe2\x96\x91\x1b[107m \x1b[37;44mA";
    ConsoleSettings automatic;
    ConsoleSettings glyph;
    glyph.shades = ShadeChoice::GLYPH;
    ConsoleSettings rgb;
    rgb.colour = ColourChoice::RGB;
    ConsoleSettings cube;
    cube.colour = ColourChoice::CUBE256;
    ConsoleSettings blend;
    blend.shades = ShadeChoice::BLEND;
    const struct {
        const char* name;
        const FakeTerminal& terminal;
        const char* term;
        ConsoleSettings settings;
        bool asks_identity;
        bool linux_codes;
        std::string cells;
        std::string report;
    } cases[] = {
        {"xterm", XTERM, "xterm", automatic, true, false, blended_in_palette, "MODE=0 BLEND=1 NOTICE=0"},
        {"xterm, --shades glyph", XTERM, "xterm", glyph, true, false, glyph_in_palette, "MODE=0 BLEND=0 NOTICE=0"},
        {"--shades blend is 24-bit colour without COLORTERM", SILENT, "xterm", blend, true, false, blended_in_rgb,
         "MODE=1 BLEND=1 NOTICE=0"},
        {"xterm, --color rgb", XTERM, "xterm", rgb, true, false, blended_in_rgb, "MODE=1 BLEND=1 NOTICE=0"},
        {"xterm, --color 256", XTERM, "xterm", cube, true, false, "\x1b[38;5;203;48;5;124m\xe2\x96\x91",
         "MODE=2 BLEND=0 NOTICE=0"},
        {"urxvt", URXVT, "rxvt-unicode-256color", automatic, true, false, blended_in_palette,
         "MODE=0 BLEND=1 NOTICE=0"},
        {"st, told by TERM", ST, "st-256color", automatic, false, false, blended_in_palette, "MODE=0 BLEND=1 NOTICE=0"},
        {"kitty draws them whole", KITTY, "xterm-kitty", automatic, true, false, glyph_in_palette,
         "MODE=0 BLEND=0 NOTICE=0"},
        {"the Linux console under another TERM", LINUX_CONSOLE, "xterm-256color", automatic, true, true,
         console_cells, "MODE=0 BLEND=0 NOTICE=0"},
        {"a terminal that answers nothing keeps the glyphs", SILENT, "xterm", automatic, true, false,
         glyph_in_palette, "MODE=3 BLEND=0 NOTICE=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShowRun run = run_as(c.terminal, c.term, c.settings);
        ASSERT_EQ(run.report, c.report + "\r\n");
        EXPECT_EQ(run.out.find(NAME_QUESTION) != std::string::npos, c.asks_identity);
        EXPECT_EQ(run.out.find(SECONDARY_QUESTION) != std::string::npos, c.asks_identity);
        EXPECT_NE(run.out.find(c.cells), std::string::npos) << "the cells as sent";
        if (c.linux_codes) {
            EXPECT_NE(run.out.find(linux_palette()), std::string::npos);
            EXPECT_EQ(run.out.find("\x1b]4;0;rgb:"), std::string::npos) << "no OSC 4 colour set";
            EXPECT_NE(run.out.find("\x1b]R\x1b[0m\x1b[2J\x1b[H\x1b[?7h"), std::string::npos)
                << "the console's reset at exit, before the clear";
        } else {
            EXPECT_EQ(run.out.find("\x1b]P"), std::string::npos) << "no console codes elsewhere";
        }
    }
}

}  // namespace
