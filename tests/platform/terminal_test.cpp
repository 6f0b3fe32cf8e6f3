// The presenter and keyboard on a pseudo-terminal of a chosen size and cell
// shape: what open_console, the shell's presenter (through present_cells and
// present_notice) and close_console send (picture centred, half size, double
// width, size notice, exact enter and leave bytes), keys as poll_keys takes
// them, the start-up queries answered or not, and a terminal that goes away.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "shell/presenter.h"
#include "support/pty.h"
#include "textmode/shade_converter.h"

// The start-up queries (mode 2026, cell size, device attributes) and what a
// terminal like xterm with synchronized updates would answer.
static const std::string QUERIES = "\x1b[?2026$p\x1b[16t\x1b[c";
static const std::string SYNC_TERMINAL = "\x1b[?2026;2$y\x1b[6;16;8t\x1b[?62;22c";

// Runs child() in a process whose stdin and stdout are a new pseudo-terminal
// of the given size (cells of cell_w x cell_h pixels; 0: not said); returns
// everything it wrote. feed(master) may type keys. The terminal answers the
// start-up queries with answer (nothing when empty).
template <typename Child, typename Feed>
static std::string run_on_pty(int cols, int rows, Child child, Feed feed, int* status,
                              int cell_w = 0, int cell_h = 0,
                              const std::string& answer = SYNC_TERMINAL)
{
    int master = -1;
    pid_t pid = fork_on_pty(cols, rows, &master, cell_w, cell_h);
    if (pid == 0) {
        _exit(child());
    }
    std::string out;
    if (pid < 0) {
        return out;
    }
    feed(master);
    char buffer[4096];
    bool answered = answer.empty();
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            if (!answered && out.find(QUERIES) != std::string::npos) {
                answered = true;
                ssize_t w = write(master, answer.data(), answer.size());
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
    presenter_start(LayoutChoice::AUTO);
    present_frame();
    present_frame();  // nothing changed: sends nothing
    close_console();
    return 0;
}

static const std::string ENTER_START =
    "\x1b[22;0t\x1b]0;tavrin - Alt+Enter please\x1b\\\x1b[?1049h\x1b[?25l\x1b[?7l\x1b]4;0;rgb:00/00/00\x1b\\";
static const std::string LEAVE =
    "\x1b[?2026l\x1b[0m\x1b]104\x1b\\\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";

static size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Terminal, PictureLayoutBySize)
{
    const std::string row80 = "\x1b[97;44m" + std::string(80, 'A');
    struct Case {
        const char* name;
        int cols, rows;
        std::string picture;  // expected first row of the picture, with its position
        std::string leave_size;
    } cases[] = {
        {"exact", 80, 50, "\x1b[1;1H" + row80, ""},
        {"centred", 100, 60, "\x1b[6;11H" + row80, "\x1b[8;60;100t"},
        {"odd margins", 83, 53, "\x1b[2;2H" + row80, "\x1b[8;53;83t"},
        // Half size: the converters' 2 x 2 cells of the (black) frame, 40 wide.
        {"half size", 80, 25, "\x1b[1;21H\x1b[", "\x1b[8;25;80t"},
        {"half size, 24 rows", 80, 24, "\x1b[1;21H\x1b[", "\x1b[8;24;80t"},
        {"half size, centred", 60, 31, "\x1b[4;11H\x1b[", "\x1b[8;31;60t"},
        {"too small", 39, 30, "tavrin needs at least 40x24", "\x1b[8;30;39t"},
        {"too short", 80, 23, "tavrin needs at least 40x24", "\x1b[8;23;80t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        // Square cells (8 x 8 pixels): one picture pixel per cell where it fits.
        std::string out = run_on_pty(c.cols, c.rows, present_one_frame, [](int) {}, &status, 8, 8);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(out.rfind(ENTER_START, 0), 0u);
        EXPECT_NE(out.find("\x1b]4;15;rgb:ff/ff/ff\x1b\\\x1b[8;50;80t"), std::string::npos);
        EXPECT_NE(out.find(c.picture), std::string::npos);
        EXPECT_EQ(count(out, "\x1b[?2026h"), 1u) << "an unchanged frame sends nothing";
        bool full = c.cols >= 80 && c.rows >= 50;
        EXPECT_EQ(count(out, "AAAA") > 0, full);
        std::string leave = LEAVE + c.leave_size;
        ASSERT_GE(out.size(), leave.size());
        EXPECT_EQ(out.substr(out.size() - leave.size()), leave);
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
        presenter_start(LayoutChoice::AUTO);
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
        {"80x50, 8x16: pairs", 80, 50, 8, 16, "\x1b[13;1H" + white_row, "AA"},
        {"80x50, cells not said: pairs", 80, 50, 0, 0, "\x1b[13;1H" + white_row, "AA"},
        {"80x24, 7x14: pairs, 24 rows", 80, 24, 7, 14, "\x1b[1;1H" + white_row, "AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::string out = run_on_pty(c.cols, c.rows, child, [](int) {}, &status, c.cell_w, c.cell_h);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(out.find(c.picture), std::string::npos);
        EXPECT_EQ(out.find(c.after), std::string::npos);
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

TEST(Terminal, SynchronizedUpdatesOnlyWhereTheTerminalSaysSo)
{
    struct Case {
        const char* name;
        std::string answer;
        bool sync;
        const char* cell;
    } cases[] = {
        {"supported, reset", SYNC_TERMINAL, true, "CELL=8x16"},
        {"supported, set", "\x1b[?2026;1$y\x1b[6;13;6t\x1b[?62;22c", true, "CELL=6x13"},
        {"not recognised (xterm)", "\x1b[?2026;0$y\x1b[6;13;7t\x1b[?64;1;2;6;9;15;22c", false, "CELL=7x13"},
        {"permanently reset", "\x1b[?2026;4$y\x1b[?62c", false, "CELL=none"},
        {"device attributes only (tmux 3.3a, st)", "\x1b[?1;2c", false, "CELL=none"},
        {"cell size only", "\x1b[6;15;8t", false, "CELL=8x15"},
        {"a cell size of nonsense", "\x1b[6;0;8t\x1b[?62c", false, "CELL=none"},
        {"no answer at all", "", false, "CELL=none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::string out = run_on_pty(80, 50, present_and_report_cell, [](int) {}, &status, 0, 0, c.answer);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(count(out, QUERIES), 1u) << "asked once";
        EXPECT_NE(out.find("AAAA"), std::string::npos) << "the frame";
        std::string tail = LEAVE.substr(std::string("\x1b[?2026l").size()) + c.cell + "\r\n";
        if (c.sync) {
            EXPECT_EQ(count(out, "\x1b[?2026h"), 1u);
            EXPECT_EQ(count(out, "\x1b[?2026l"), 2u) << "the frame's end and the leave bytes'";
            tail = "\x1b[?2026l" + tail;
        } else {
            // The query itself is the only mention of the mode.
            EXPECT_EQ(count(out, "2026"), 1u);
        }
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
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
