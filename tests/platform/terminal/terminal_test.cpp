// The presenter and keyboard on a pseudo-terminal of a chosen size and cell
// shape: what open_console, the shell's presenter (through present_cells and
// present_notice) and close_console send (picture centred, half size, double
// width, size notice, exact enter and leave bytes), keys as poll_keys takes
// them, the start-up queries answered or not, and a terminal that goes away.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_room.h"
#include "shell/presenter.h"
#include "support/pty.h"
#include "textmode/shade_converter.h"

// The start-up questions end with the device attributes; what a terminal
// like xterm with synchronized updates answers to the three last ones.
static const std::string ATTRIBUTES_QUERY = "\x1b[c";
static const std::string SYNC_TERMINAL = "\x1b[?2026;2$y\x1b[6;16;8t\x1b[?62;22c";

// How the test terminal answers the colour questions (OSC 4 ; n ; ?).
enum class PaletteAnswer {
    AS_SET,     // each entry as it was, then as the show set it
    UNCHANGED,  // each entry as it was, every time (the terminal ignores OSC 4)
    NONE,       // no colour answers
};

// The test terminal's own colour for entry n before the show: distinct per
// entry and channel, so a restore of the wrong entry shows.
static std::string original_colour(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", 0x1000 + n, 0x2000 + n * 16, 0x3000 + n * 256);
    return text;
}

static size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The colour answers to the questions in out[from, to), in the order asked:
// as set when palette says so and the entry was set before the question.
static std::string colour_answers(const std::string& out, size_t from, size_t to, PaletteAnswer palette)
{
    std::string answers;
    if (palette == PaletteAnswer::NONE) {
        return answers;
    }
    for (size_t at = out.find("\x1b]4;", from); at != std::string::npos && at < to; at = out.find("\x1b]4;", at + 1)) {
        size_t semi = out.find(';', at + 4);
        int n = std::stoi(out.substr(at + 4, semi - at - 4));
        if (out.compare(semi + 1, 1, "?") != 0 || n < 0 || n > 15) {
            continue;  // a colour being set
        }
        std::string colour = original_colour(n);
        std::string set = "\x1b]4;" + std::to_string(n) + ";rgb:";
        size_t s = out.rfind(set, at);
        if (palette == PaletteAnswer::AS_SET && s != std::string::npos) {
            colour = out.substr(s + set.size() - 4, 12);
        }
        answers += "\x1b]4;" + std::to_string(n) + ";" + colour + "\x1b\\";
    }
    return answers;
}

// Runs child() in a process whose stdin and stdout are a new pseudo-terminal
// of the given size (cells of cell_w x cell_h pixels; 0: not said); returns
// everything it wrote. feed(master) may type keys. Each time the device
// attributes are asked, the terminal answers the colour questions asked
// since the last time as palette says, then with answer.
template <typename Child, typename Feed>
static std::string run_on_pty(int cols, int rows, Child child, Feed feed, int* status,
                              int cell_w = 0, int cell_h = 0,
                              const std::string& answer = SYNC_TERMINAL,
                              PaletteAnswer palette = PaletteAnswer::AS_SET)
{
    int master = -1;
    pid_t pid = fork_on_pty(cols, rows, &master, cell_w, cell_h);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);  // a terminal TERM does not name: it is asked who it is
        _exit(child());
    }
    std::string out;
    if (pid < 0) {
        return out;
    }
    feed(master);
    char buffer[4096];
    size_t answered_to = 0;  // every round of questions up to here was answered
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            for (size_t at = out.find(ATTRIBUTES_QUERY, answered_to); at != std::string::npos;
                 at = out.find(ATTRIBUTES_QUERY, answered_to)) {
                std::string all = colour_answers(out, answered_to, at, palette) + answer;
                answered_to = at + ATTRIBUTES_QUERY.size();
                ssize_t w = write(master, all.data(), all.size());
                (void)w;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child closed the terminal
        }
    }
    waitpid(pid, status, 0);
    close(master);
    return out;
}

// Opens the console over the test frame: g_cells all 'A' white on blue,
// g_frame black. False when the console does not open.
static bool open_console_on_test_frame()
{
    std::string error;
    if (!open_console(CONSOLE_PALETTE, &error)) {
        return false;
    }
    g_frame = new Pixel[FRAME_SIZE]();
    for (Cell& c : g_cells) {
        c = 0x1F41;  // 'A', white on blue
    }
    return true;
}

// The frame: g_cells all 'A' white on blue, g_frame black (no converter
// table built: the pair and block layouts come out as cell 0, a space on black).
static int present_one_frame()
{
    if (!open_console_on_test_frame()) {
        return 3;
    }
    presenter_start(LayoutChoice::AUTO, terminal_room());
    present_frame();
    present_frame();  // nothing changed: sends nothing
    close_console();
    return 0;
}

// The 16 colour questions, "ESC ] 4 ; n ; ? BEL".
static std::string colour_questions()
{
    std::string q;
    for (int n = 0; n < 16; ++n) {
        q += "\x1b]4;" + std::to_string(n) + ";?\x07";
    }
    return q;
}

// Whether out holds a window size request, CSI 8 ; rows ; columns t.
static bool asks_resize(const std::string& out)
{
    for (size_t at = out.find("\x1b[8;"); at != std::string::npos; at = out.find("\x1b[8;", at + 1)) {
        size_t end = out.find_first_not_of("0123456789;", at + 4);
        if (end != std::string::npos && out[end] == 't') {
            return true;
        }
    }
    return false;
}

static const std::string ENTER_START =
    "\x1b[?1049h\x1b[?25l\x1b[?7l" + colour_questions() + "\x1b[>0q\x1b[>c\x1b[c\x1b]4;0;rgb:00/00/00\x1b\\";

// The palette given back: all reset, then each entry set to what the
// terminal answered, or reset on its own where it did not answer.
static std::string palette_back(bool answered)
{
    std::string back = "\x1b]104\x1b\\";
    for (int n = 0; n < 16; ++n) {
        back += answered ? "\x1b]4;" + std::to_string(n) + ";" + original_colour(n) + "\x1b\\"
                         : "\x1b]104;" + std::to_string(n) + "\x1b\\";
    }
    return back;
}

// The leave bytes after a palette show with the title set (device attributes answered).
static const std::string LEAVE = "\x1b[0m\x1b[2J\x1b[H" + palette_back(true) +
                                 "\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";

TEST(Terminal, PictureLayoutBySize)
{
    const std::string row80 = "\x1b[97;44m" + std::string(80, 'A');
    struct Case {
        const char* name;
        int cols, rows;
        std::string picture;  // expected first row of the picture, with its position
    } cases[] = {
        {"exact", 80, 50, "\x1b[1H" + row80},
        {"centred", 100, 60, "\x1b[6;11H" + row80},
        {"odd margins", 83, 53, "\x1b[2;2H" + row80},
        // Half size: the converters' 2 x 2 cells of the (black) frame, 40 wide.
        {"half size", 80, 25, "\x1b[1;21H\x1b["},
        {"half size, 24 rows", 80, 24, "\x1b[1;21H\x1b["},
        {"half size, 23 rows", 80, 23, "\x1b[1;21H\x1b["},
        {"half size, centred", 60, 31, "\x1b[4;11H\x1b["},
        {"too narrow", 39, 30, "tavrin needs 40 columns, has 39"},
        {"too short", 80, 22, "tavrin needs 23 rows, has 22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        // Square cells (8 x 8 pixels): one picture pixel per cell where it fits.
        std::string out = run_on_pty(c.cols, c.rows, present_one_frame, [](int) {}, &status, 8, 8);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(out.rfind(ENTER_START, 0), 0u);
        EXPECT_FALSE(asks_resize(out)) << "the window is left as it is";
        EXPECT_EQ(out.find("\x1b[16t"), std::string::npos) << "the window says its cell size";
        EXPECT_NE(out.find("\x1b[22;0t\x1b]0;tavrin - Alt+Enter please\x1b\\"), std::string::npos);
        EXPECT_NE(out.find(c.picture), std::string::npos);
        EXPECT_EQ(count(out, "\x1b[?2026h"), 1u) << "an unchanged frame sends nothing";
        bool full = c.cols >= 80 && c.rows >= 50;
        EXPECT_EQ(count(out, "AAAA") > 0, full);
        ASSERT_GE(out.size(), LEAVE.size());
        EXPECT_EQ(out.substr(out.size() - LEAVE.size()), LEAVE);
    }
}

// Tall cells: the picture keeps its proportions by taking two cells per
// pixel side by side where the window is wide enough, else one cell per
// vertical pair; the picture here is white, the cells 'A' white on blue.
TEST(Terminal, TallCellsGetSquarePixels)
{
    auto child = [] {
        std::string error;
        if (!open_console(CONSOLE_PALETTE, &error)) {
            return 3;
        }
        g_shade_converter.build_table(0xFFFF);
        g_frame = new Pixel[FRAME_SIZE];
        for (int i = 0; i < FRAME_SIZE; ++i) {
            g_frame[i] = 0xFFFFFF;
            g_cells[i] = 0x1F41;
        }
        presenter_start(LayoutChoice::AUTO, terminal_room());
        present_frame();
        close_console();
        return 0;
    };
    const std::string white_row = "\x1b[97;107m" + std::string(80, ' ');
    struct Case {
        const char* name;
        int cols, rows, cell_w, cell_h;
        std::string picture;  // the first row with its position
        std::string after;    // what must not follow it (a longer row)
    } cases[] = {
        {"170x52, 8x16: double width", 170, 52, 8, 16,
         "\x1b[2;6H\x1b[97;44m" + std::string(160, 'A'), std::string(161, 'A')},
        {"80x50, 8x16: pairs", 80, 50, 8, 16, "\x1b[13H" + white_row, "AA"},
        {"80x50, cells not said: pairs", 80, 50, 0, 0, "\x1b[13H" + white_row, "AA"},
        {"80x24, 7x14: pairs, 24 rows", 80, 24, 7, 14, "\x1b[1H" + white_row, "AA"},
        // Two rows short (a tmux pane under its status line): 23 rows of pairs,
        // the rows after the first reached by CR LF (the tty may add a CR).
        {"80x23, cells not said: pairs, 23 rows", 80, 23, 0, 0, "\x1b[1H" + white_row, "\x1b[24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::string out = run_on_pty(c.cols, c.rows, child, [](int) {}, &status, c.cell_w, c.cell_h);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(out.find(c.picture), std::string::npos);
        EXPECT_EQ(out.find(c.after), std::string::npos);
        if (c.rows == 23) {
            EXPECT_EQ(count(out, "\n" + std::string(80, ' ')), 22u) << "rows 2 to 23";
        }
        EXPECT_EQ(out.find("\xe2\x96\x88"), std::string::npos) << "full block glyph sent";
    }
}

// Keys typed while the show runs: the child takes what poll_keys finds
// until a key ends the show (or 3 s) and reports it as its exit status: the
// keys counted, or 100 when none ended it.
TEST(Terminal, KeysSplitAcrossReadsAndEsc)
{
    auto child = [] {
        std::string error;
        if (!open_console(CONSOLE_PALETTE, &error)) {
            return 99;
        }
        int keys = 0;
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            bool stop = false;
            keys += poll_keys(&stop);
            if (stop) {
                close_console();
                return keys;
            }
        }
        close_console();
        return 100;
    };
    auto feed = [](int master) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Up, a letter, an SGR mouse click, F5 in two pieces, then Esc alone.
        const char* pieces[] = {"\x1b[A", "x", "\x1b[<0;5;5M", "\x1b[1", "5~", "\x1b"};
        for (const char* p : pieces) {
            ssize_t n = write(master, p, std::char_traits<char>::length(p));
            (void)n;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    int status = -1;
    std::string out = run_on_pty(80, 50, child, feed, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << "'x' and Esc are the only keys";
    EXPECT_EQ(out.find("x"), std::string::npos) << "typed keys must not echo";
}

// Keys typed while loading (line mode, before the switch) are taken by the
// first poll_keys once the show runs; a key among them that ends the show
// (Esc, q, Q) ends it there, after a reply to the start-up queries too.
TEST(Terminal, KeysTypedDuringLoadingAreRead)
{
    struct Case {
        const char* name;
        const char* typed;
        int status;  // keys, + 10 when they end the show
    } cases[] = {
        {"letters then Esc", "ab\x1b", 13},
        {"q", "q", 11},
        {"Q among letters", "xQy", 13},
        {"letters only", "xyz", 3},
        {"a cursor key only", "\x1b[A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // "loading"
            std::string error;
            if (!open_console(CONSOLE_PALETTE, &error)) {
                return 99;
            }
            bool stop = false;
            int keys = poll_keys(&stop);
            bool later_stop = false;
            int later = poll_keys(&later_stop);
            close_console();
            return later != 0 || later_stop ? 98 : keys + (stop ? 10 : 0);
        };
        auto feed = [&c](int master) {
            ssize_t n = write(master, c.typed, std::char_traits<char>::length(c.typed));
            (void)n;
        };
        int status = -1;
        run_on_pty(80, 50, child, feed, &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

// Opens the console, shows one frame and prints what it learned as a line
// after the leave bytes: "CELL=<w>x<h>" or "CELL=none".
static int present_and_report_cell()
{
    if (!open_console_on_test_frame()) {
        return 3;
    }
    present_cells(g_cells, FRAME_W, FRAME_H, FRAME_W, 0, 0);
    close_console();
    int w = 0;
    int h = 0;
    std::string line = console_cell_pixels(&w, &h) ? "CELL=" + std::to_string(w) + "x" + std::to_string(h)
                                                   : std::string("CELL=none");
    line += "\n";
    ssize_t n = write(1, line.data(), line.size());
    (void)n;
    return 0;
}

// Every ?2026l closes a ?2026h sent before it and not yet closed.
static bool updates_paired(const std::string& out)
{
    bool open = false;
    for (size_t at = out.find("\x1b[?2026"); at != std::string::npos; at = out.find("\x1b[?2026", at + 1)) {
        char kind = out.size() > at + 7 ? out[at + 7] : ' ';
        if (kind == 'h') {
            open = true;
        } else if (kind == 'l') {
            if (!open) {
                return false;
            }
            open = false;
        }
    }
    return true;
}

TEST(Terminal, SynchronizedUpdatesOnlyWhereTheTerminalSaysSo)
{
    struct Case {
        const char* name;
        std::string answer;
        bool sync;
        const char* cell;
        bool title;  // device attributes came, of a class other than 6 (VT102)
    } cases[] = {
        {"supported, reset", SYNC_TERMINAL, true, "CELL=8x16", true},
        {"supported, set", "\x1b[?2026;1$y\x1b[6;13;6t\x1b[?62;22c", true, "CELL=6x13", true},
        {"not recognised (xterm)", "\x1b[?2026;0$y\x1b[6;13;7t\x1b[?64;1;2;6;9;15;22c", false, "CELL=7x13", true},
        {"permanently reset", "\x1b[?2026;4$y\x1b[?62c", false, "CELL=none", true},
        {"device attributes only (tmux 3.3a)", "\x1b[?1;2c", false, "CELL=none", true},
        {"a VT102 (st): no title stack", "\x1b[?6c", false, "CELL=none", false},
        {"cell size only", "\x1b[6;15;8t", false, "CELL=8x15", false},
        {"a cell size of nonsense", "\x1b[6;0;8t\x1b[?62c", false, "CELL=none", true},
        {"no answer at all", "", false, "CELL=none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::string out = run_on_pty(80, 50, present_and_report_cell, [](int) {}, &status, 0, 0, c.answer);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(count(out, "\x1b[?2026$p\x1b[16t\x1b[c"), 1u) << "asked once";
        // st repeats a character on CSI n b: a row of 80 as one and 79 more.
        EXPECT_TRUE(out.find("AAAA") != std::string::npos || out.find("A\x1b[79b") != std::string::npos)
            << "the frame";
        EXPECT_TRUE(updates_paired(out));
        std::string tail = LEAVE + c.cell + "\r\n";
        if (!c.title) {
            tail = LEAVE.substr(0, LEAVE.size() - std::string("\x1b[23;0t").size()) + c.cell + "\r\n";
            EXPECT_EQ(out.find("\x1b[22;0t"), std::string::npos) << "no title without a title stack";
            EXPECT_EQ(out.find("\x1b]0;"), std::string::npos);
        }
        if (c.sync) {
            EXPECT_EQ(count(out, "\x1b[?2026h"), 1u);
            EXPECT_EQ(count(out, "\x1b[?2026l"), 1u) << "the frame's end only: no update is open at exit";
        } else {
            // The query itself is the only mention of the mode.
            EXPECT_EQ(count(out, "2026"), 1u);
        }
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
}

// The colour mode each way a terminal can answer decides, with the
// environment's word on 24-bit and 256 colours; the child reports the mode
// and the notice after the leave bytes ("MODE=<n> NOTICE=<0|1>").
struct ColourCase {
    const char* name;
    PaletteAnswer palette;
    const char* colorterm;  // null: unset
    const char* term;
    ConsoleSettings settings;
    ColourMode mode;
    std::string white_on_blue;  // the SGR of the test frame's cells
    bool notice;
    int asked;                  // colour questions per entry: 0, 1 (originals only) or 2
};

static std::function<int()> colour_child(const ColourCase& c)
{
    return [c] {
        if (c.colorterm != nullptr) {
            setenv("COLORTERM", c.colorterm, 1);
        } else {
            unsetenv("COLORTERM");
        }
        setenv("TERM", c.term, 1);
        std::string error;
        if (!open_console(CONSOLE_PALETTE, &error, c.settings)) {
            return 3;
        }
        for (Cell& cell : g_cells) {
            cell = 0x1F41;  // 'A', white on blue
        }
        present_cells(g_cells, FRAME_W, FRAME_H, FRAME_W, 0, 0);
        close_console();
        std::string line = "MODE=" + std::to_string(static_cast<int>(console_colour_mode())) +
                           " NOTICE=" + (console_colour_notice() != nullptr ? "1" : "0") + "\n";
        ssize_t n = write(1, line.data(), line.size());
        (void)n;
        return 0;
    };
}

TEST(Terminal, ColoursFollowTheAnswers)
{
    const std::string palette_sgr = "\x1b[97;44m";
    const std::string rgb_sgr = "\x1b[38;2;255;255;255;48;2;0;0;170m";
    const std::string cube_sgr = "\x1b[38;5;231;48;5;19m";
    ConsoleSettings automatic;
    ConsoleSettings rgb;
    rgb.colour = ColourChoice::RGB;
    ConsoleSettings cube;
    cube.colour = ColourChoice::CUBE256;
    ConsoleSettings sixteen;
    sixteen.colour = ColourChoice::ANSI16;
    ConsoleSettings palette;
    palette.colour = ColourChoice::PALETTE;
    using P = PaletteAnswer;
    using M = ColourMode;
    const ColourCase cases[] = {
        {"as set", P::AS_SET, nullptr, "xterm", automatic, M::PALETTE, palette_sgr, false, 2},
        {"as set, COLORTERM truecolor", P::AS_SET, "truecolor", "xterm-256color", automatic, M::PALETTE, palette_sgr, false, 2},
        {"unchanged, COLORTERM truecolor", P::UNCHANGED, "truecolor", "xterm-256color", automatic, M::RGB, rgb_sgr, false, 2},
        {"unchanged, COLORTERM 24bit", P::UNCHANGED, "24bit", "xterm", automatic, M::RGB, rgb_sgr, false, 2},
        {"unchanged, TERM 256 colours", P::UNCHANGED, nullptr, "xterm-256color", automatic, M::CUBE256, cube_sgr, false, 2},
        {"unchanged, nothing more said", P::UNCHANGED, nullptr, "screen", automatic, M::ANSI16, palette_sgr, true, 2},
        {"not answered, COLORTERM truecolor", P::NONE, "truecolor", "xterm", automatic, M::RGB, rgb_sgr, false, 2},
        {"not answered, TERM 256 colours", P::NONE, nullptr, "tmux-256color", automatic, M::CUBE256, cube_sgr, false, 2},
        {"not answered, nothing more said", P::NONE, "", "xterm", automatic, M::ANSI16, palette_sgr, true, 2},
        {"--color palette: originals asked", P::AS_SET, nullptr, "xterm", palette, M::PALETTE, palette_sgr, false, 1},
        {"--color rgb: the palette untouched", P::AS_SET, nullptr, "xterm", rgb, M::RGB, rgb_sgr, false, 0},
        {"--color 256", P::AS_SET, nullptr, "xterm", cube, M::CUBE256, cube_sgr, false, 0},
        {"--color 16: no notice", P::AS_SET, nullptr, "xterm", sixteen, M::ANSI16, palette_sgr, false, 0},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::string out =
            run_on_pty(80, 50, colour_child(c), [](int) {}, &status, 0, 0, SYNC_TERMINAL, c.palette);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(out.find(c.white_on_blue + "AAAA"), std::string::npos) << "the frame's colours";
        std::string report = "MODE=" + std::to_string(static_cast<int>(c.mode)) +
                             " NOTICE=" + (c.notice ? "1" : "0") + "\r\n";
        ASSERT_GE(out.size(), report.size());
        EXPECT_EQ(out.substr(out.size() - report.size()), report);
        EXPECT_EQ(count(out, "\x1b]4;0;?"), static_cast<size_t>(c.asked));
        EXPECT_FALSE(asks_resize(out)) << "no resize request";
        if (c.asked == 0) {
            EXPECT_EQ(out.find("\x1b]4;"), std::string::npos) << "the palette is left alone";
            EXPECT_EQ(out.find("\x1b]104"), std::string::npos);
            continue;
        }
        // Set once (the 24-bit and 256-colour modes do not set it again after
        // Ctrl+Z) and given back: each entry answered as it was, or reset.
        EXPECT_EQ(count(out, "\x1b]4;15;rgb:ff/ff/ff\x1b\\"), 1u);
        std::string back = palette_back(c.palette != P::NONE) + "\x1b[?7h\x1b[?25h\x1b[?1049l";
        EXPECT_NE(out.find("\x1b[0m\x1b[2J\x1b[H" + back), std::string::npos);
    }
}

TEST(Terminal, ResizeOnlyWhenAskedAndTheSizeGivenBack)
{
    auto child = [] {
        ConsoleSettings settings;
        settings.resize = true;
        std::string error;
        if (!open_console(CONSOLE_PALETTE, &error, settings)) {
            return 3;
        }
        close_console();
        return 0;
    };
    int status = -1;
    std::string out = run_on_pty(100, 60, child, [](int) {}, &status);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(count(out, "\x1b[8;50;80t"), 1u);
    const std::string back = "\x1b[8;60;100t";
    ASSERT_GE(out.size(), back.size());
    EXPECT_EQ(out.substr(out.size() - back.size()), back);
}

// A terminal that goes away without a hang-up signal reaching the show (SIGHUP
// blocked here, as for a show started with setsid): the next read or write
// finds it gone and the show is asked to quit.
TEST(Terminal, GoneTerminalAsksToQuit)
{
    int master = -1;
    pid_t pid = fork_on_pty(80, 50, &master);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGHUP);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        std::string error;
        if (!open_console(CONSOLE_PALETTE, &error)) {
            _exit(3);
        }
        g_frame = new Pixel[FRAME_SIZE]();
        auto start = std::chrono::steady_clock::now();
        Cell c = 0x1F41;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            for (Cell& cell : g_cells) {
                cell = c;  // a new picture every time, so every frame writes
            }
            c ^= 0x0100;
            present_cells(g_cells, FRAME_W, FRAME_H, FRAME_W, 0, 0);
            bool stop = false;
            poll_keys(&stop);
            if (console_quit_requested()) {
                close_console();
                _exit(7);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _exit(100);
    }
    // Read until the first frame is out, then go away.
    std::string out;
    char buffer[4096];
    while (out.find("AAAA") == std::string::npos && out.find("\x1b[?25l\x1b[0;40m") == std::string::npos) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "100: still running after 5 s";
}
